#pragma once

#include <cstdint>
#include <functional>

#include "io/random_access_file.h"

namespace morvane {

// Copies `size` bytes of `from` at `offset` into `to` at `to_offset`: by the
// system's own copy where it can (RandomAccessFile::CopyIn), the rest through
// a 64 KiB block. `check_stop`, where given, runs before each step and may
// throw to end the copy. Throws FileError kRead, naming `from`, when it ends
// before `size` bytes; `to`'s write errors pass through.
void CopyRange(RandomAccessFile& from, std::int64_t offset, std::int64_t size, RandomAccessFile& to,
               std::int64_t to_offset, const std::function<void()>& check_stop = {});

}  // namespace morvane
