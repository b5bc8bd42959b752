#include "mapfile/update.h"
