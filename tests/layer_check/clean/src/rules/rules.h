#include "mods/reader.h"
#include "random/source.h"
