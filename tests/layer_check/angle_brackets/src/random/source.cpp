#include <cli/options.h>
