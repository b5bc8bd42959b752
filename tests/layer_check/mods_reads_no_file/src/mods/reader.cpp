#include <string>

#include "io/random_access_file.h"
