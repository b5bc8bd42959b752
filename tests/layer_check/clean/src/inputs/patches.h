#include "io/file.h"
#include "mods/reader.h"
