#pragma once

#include <string>

#include "wad/random_access_file.h"

namespace morvane {

// Copies all of `source` to `destination`: into a new file in the
// destination's folder first, flushed to disk, then renamed into place, so a
// crash never leaves a half-written copy under that name. An existing
// destination is refused unless `replace`. Throws WadError (kCopy) naming the
// destination, and then leaves nothing behind.
void CopyToNewFile(RandomAccessFile& source, const std::string& destination, bool replace);

}  // namespace morvane
