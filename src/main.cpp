#include "app/app.h"

int main(int argc, char **argv)
{
    return vx::runApplication(argc, argv);
}
