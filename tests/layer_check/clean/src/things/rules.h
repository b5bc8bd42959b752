#include "random/source.h"
#include "text/words.h"
