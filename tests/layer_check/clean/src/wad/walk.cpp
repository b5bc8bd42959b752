#include "wad/walk.h"

#include <vector>

#include "rules/rules.h"
#include "udmf/text.h"
#include "walk_error.h"
