#include "../ui/logic/fade_in.h"
