#include "io/file.h"
#include "mods/reader.h"
#include "random/source.h"
