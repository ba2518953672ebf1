#include "ui/connectors/own_profile_connectors.h"
