#include <zip.h>

#include "archive/archive.h"
