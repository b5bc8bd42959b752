#pragma once

#include <functional>
#include <string>

#include "io/random_access_file.h"

namespace morvane {

// Writes all of `source`, as long as it was when opened, into `out` from
// offset 0, by the system's own copy where it can, else in 64 KiB blocks.
// `stop` is asked before each block; when it
// answers true the copy ends with FileError(kInterrupted) naming `out`.
// Throws FileError kRead naming the source, kWrite naming `out`.
void CopyFileData(RandomAccessFile& source, RandomAccessFile& out,
                  const std::function<bool()>& stop = {});

// Copies all of `source` to `destination` through a replacement beside it
// (MakeFileStore): written, flushed to disk, then renamed into place, so a
// crash or a stop never leaves a half-written copy under that name. An
// existing destination is refused unless `replace` (FileError kExists); a stop
// gives kInterrupted; anything else that fails gives kCopy naming the
// destination. Whatever fails, nothing is left behind.
void CopyToNewFile(RandomAccessFile& source, const std::string& destination, bool replace,
                   const std::function<bool()>& stop = {});

}  // namespace morvane
