#pragma once

#include <memory>
#include <string>

#include "wad/random_access_file.h"

namespace morvane {

enum class OpenMode {
  kReadWrite,  // exclusive: no other command may open the file meanwhile
  kReadOnly,   // shared with other readers, never with a writer
};

// The absolute, normalised form of `path`, with links resolved where the file
// exists.
std::string FullPath(const std::string& path);

// Opens an existing regular file for one command and locks it until the
// returned object is destroyed. Throws WadError(kOpen) with the full path and
// the reason when it cannot.
std::unique_ptr<RandomAccessFile> OpenWadFile(const std::string& path, OpenMode mode);

}  // namespace morvane
