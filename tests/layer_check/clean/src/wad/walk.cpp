#include "wad/walk.h"

#include <vector>

#include "archive/archive.h"
#include "archive/archive_signature.h"
#include "wad_error.h"
