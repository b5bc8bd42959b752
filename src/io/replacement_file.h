#pragma once

#include <memory>

#include "io/random_access_file.h"

namespace morvane {

// A new file written beside the one it will replace. Writes may reach past
// its end: it grows. Until Commit it has no name a user looks for, and if it
// is destroyed uncommitted it is removed.
class ReplacementFile : public RandomAccessFile {
 public:
  // Makes the new file durable, then gives it the target's name. `held` is
  // the open original, or null: where the system cannot rename over an open
  // file it is closed first; elsewhere it stays open, and locked, for the
  // caller to drop. Throws FileError naming the target, which is then
  // unchanged.
  virtual void Commit(std::unique_ptr<RandomAccessFile>& held) = 0;
};

// Where one command puts the files it builds.
class FileStore {
 public:
  virtual ~FileStore() = default;

  // A new, empty file that will take the command's target's name on Commit.
  virtual std::unique_ptr<ReplacementFile> CreateReplacement() = 0;

  // A new, empty file for work in progress, gone when destroyed.
  virtual std::unique_ptr<RandomAccessFile> CreateScratch() = 0;
};

}  // namespace morvane
