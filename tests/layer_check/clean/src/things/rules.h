#include "random/source.h"
