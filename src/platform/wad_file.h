#pragma once

#include <functional>
#include <memory>
#include <string>

#include "io/random_access_file.h"
#include "platform/file_identity.h"

namespace morvane {

enum class OpenMode {
  kReadWrite,  // exclusive: no other command may open the file meanwhile
  kReadOnly,   // shared with other readers, never with a writer
};

// A file opened and locked for one command.
class WadFile : public RandomAccessFile {
 public:
  // The file held open, whatever its path names by now.
  virtual FileIdentity Identity() const = 0;
};

// The absolute, normalised form of `path`, with links resolved where the file
// exists.
std::string FullPath(const std::string& path);

// Opens an existing regular file for one command and locks it until the
// returned object is destroyed. The file locked is the one the path names
// once the lock is held, even if another command renamed a new file over the
// path meanwhile. Throws FileError(kOpen) with the full path and the reason
// when it cannot.
std::unique_ptr<WadFile> OpenWadFile(const std::string& path, OpenMode mode);

// For tests: runs after each open of OpenWadFile and before its lock, with
// the full path. An empty function removes it.
void SetBeforeLockHook(std::function<void(const std::string& full_path)> hook);

}  // namespace morvane
