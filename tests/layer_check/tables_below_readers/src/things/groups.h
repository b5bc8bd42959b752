#include "mods/reader.h"
