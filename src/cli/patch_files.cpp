#include "cli/patch_files.h"

#include <memory>
#include <new>

#include "container/lone_file.h"
#include "inputs/patch_reading.h"
#include "io/file_error.h"
#include "platform/wad_file.h"

namespace morvane::cli {

std::variant<RedefinedTypes, std::string> ReadPatchFiles(const CommandLine& command) {
  RedefinedTypes redefined;
  // The patches given are read once for every FILE, before any: they have a
  // bound of their own, as no FILE's patches are read while they are.
  PatchReading reading(redefined, "--dehacked");
  // An included file that cannot be opened is passed over with a note, as
  // engines pass it over.
  const LoneFile::Opener open = [](const std::string& name) -> std::unique_ptr<RandomAccessFile> {
    try {
      return OpenWadFile(name, OpenMode::kReadOnly);
    } catch (const FileError& error) {
      if (error.kind() != FileError::Kind::kOpen) throw;
      return nullptr;
    }
  };
  for (const std::string& name : command.dehacked) {
    try {
      LoneFile file(OpenWadFile(name, OpenMode::kReadOnly), name, open);
      if (!command.walk.exact) reading.ReadPatchFile(file);
    } catch (const FileError& error) {
      return "--dehacked: " + std::string(error.what());
    } catch (const std::bad_alloc&) {
      throw FileError(FileError::Kind::kOutOfMemory, name, "");
    }
  }
  return redefined;
}

}  // namespace morvane::cli
