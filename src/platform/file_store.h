#pragma once

#include <functional>
#include <memory>
#include <string>

#include "io/replacement_file.h"

namespace morvane {

// The files one command builds beside `target`, in its folder. A replacement
// is created under a new hidden name, ".NAME.morvane-PID-N", readable and
// writable as any new file of the user's, and removed if it is destroyed
// before Commit; Commit flushes it to disk and renames it over the target.
// Unless `replace_existing`, an existing target is refused, when a
// replacement is created and again by the rename itself (FileError kExists).
// A scratch file has no name anyone sees and is gone when it is destroyed or
// the process ends.
//
// Errors are FileError naming the target; a reason that concerns the new file
// names it too.
std::unique_ptr<FileStore> MakeFileStore(const std::string& target, bool replace_existing);

// The store of a dry run, which writes nothing: it makes no replacement
// (CreateReplacement throws std::logic_error), and its scratch files are
// never beside `target`: they go to the system's temporary folder (TMPDIR,
// else /tmp; on Windows, the folder GetTempPath names), or where no file can
// be made there, into memory, up to 64 MiB in all. Past that a write fails
// with FileError(kRead) naming `target`: it found no scratch room, and where
// it looked.
std::unique_ptr<FileStore> MakeDryRunStore(const std::string& target);

// The store for rebuilding a file that is then renamed over itself.
inline std::unique_ptr<FileStore> MakeReplacingStore(const std::string& target) {
  return MakeFileStore(target, /*replace_existing=*/true);
}

// For tests, on POSIX systems: runs just before a replacement is renamed over
// its target, with the target's full path; an errno it returns makes the
// rename fail as if the system had said so (0: rename). An empty function
// removes it.
void SetBeforeRenameHook(std::function<int(const std::string& target)> hook);

}  // namespace morvane
