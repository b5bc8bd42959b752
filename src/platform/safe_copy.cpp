#include "platform/safe_copy.h"

#include "io/file_copy.h"
#include "io/file_error.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"

namespace morvane {

void CopyFileData(RandomAccessFile& source, RandomAccessFile& out,
                  const std::function<bool()>& stop) {
  CopyRange(source, 0, source.Size(), out, 0, [&] {
    if (stop && stop()) {
      throw FileError(FileError::Kind::kInterrupted, out.Path(), "The copy was not finished");
    }
  });
}

void CopyToNewFile(RandomAccessFile& source, const std::string& destination, bool replace,
                   const std::function<bool()>& stop) {
  const std::string full = FullPath(destination);
  try {
    const auto store = MakeFileStore(full, replace);
    const auto copy = store->CreateReplacement();
    CopyFileData(source, *copy, stop);
    std::unique_ptr<RandomAccessFile> nothing_held;
    copy->Commit(nothing_held);
  } catch (const FileError& error) {
    if (error.kind() == FileError::Kind::kExists || error.kind() == FileError::Kind::kInterrupted) {
      throw;
    }
    if (error.path() == full) throw FileError(FileError::Kind::kCopy, full, error.reason());
    throw FileError(FileError::Kind::kCopy, full,
                    "Reading \"" + error.path() + "\" failed: " + error.reason());
  }
}

}  // namespace morvane
