#include "system/app_context_holder.h"
