#include "archive/archive.h"
#include "archive/archive_signature.h"
#include "wad/walk.h"
