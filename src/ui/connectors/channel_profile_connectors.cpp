#include "ui/connectors/channel_profile_connectors.h"
