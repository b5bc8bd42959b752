#pragma once

#include <functional>
#include <string>

#include "io/random_access_file.h"

namespace morvane {

// The SHA-256 of all of `file`, in lower-case hex, read in blocks; from
// libgcrypt. `check_stop`, where given, runs before each block and may throw
// to end it. A read that fails throws FileError(kRead), naming the file.
std::string Sha256Hex(RandomAccessFile& file, const std::function<void()>& check_stop = {});

}  // namespace morvane
