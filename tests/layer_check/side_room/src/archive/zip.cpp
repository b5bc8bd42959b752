#include "wad/walk.h"
