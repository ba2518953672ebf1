#include "test_util.h"

namespace vx::test {

TempHome::TempHome()
    : _previous(qgetenv("HOME"))
    , _hadPrevious(qEnvironmentVariableIsSet("HOME"))
{
    qputenv("HOME", _dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    if (_hadPrevious)
        qputenv("HOME", _previous);
    else
        qunsetenv("HOME");
}

} // namespace vx::test
