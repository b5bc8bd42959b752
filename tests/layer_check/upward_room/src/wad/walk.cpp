#include "pipeline/update.h"
