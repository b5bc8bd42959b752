#include <sys/stat.h>
#include <unistd.h>

#include "ui/logic/fade_in.h"
#include "wad/walk.h"
