#include "archive/zip_archive.h"
