#include <cstdint>

#include "io/file.h"
