#include "things/groups.h"
