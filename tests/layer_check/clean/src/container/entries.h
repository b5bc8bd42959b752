#include "io/file.h"
#include "text/words.h"
