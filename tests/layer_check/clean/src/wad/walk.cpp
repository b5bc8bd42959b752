#include "wad/walk.h"

#include <vector>

#include "things/rules.h"
#include "udmf/text.h"
#include "walk_error.h"
