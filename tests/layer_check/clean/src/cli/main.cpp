#include "archive/libzip/zip.h"
#include "pipeline/update.h"
#include "platform/posix_file.h"
