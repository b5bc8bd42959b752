#include "container/entries.h"
#include "io/file.h"
#include "mods/reader.h"
