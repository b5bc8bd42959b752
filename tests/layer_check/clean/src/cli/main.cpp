#include "archive/libzip/zip.h"
#include "mapfile/update.h"
#include "platform/posix_file.h"
