#pragma once

#include "wad/random_access_file.h"

namespace morvane {

// True when the file starts as a ZIP archive does: a local file header, or
// the end record of an empty archive. TEMPORARY until the archive layer lands.
bool LooksLikeZipArchive(RandomAccessFile& file);

}  // namespace morvane
