#include "archive/libzip/zip_archive.h"
