#include "cli/patch_files.h"

#include <memory>
#include <new>
#include <optional>

#include "inputs/entry_text.h"
#include "io/file_error.h"
#include "mods/patch_lumps.h"
#include "platform/wad_file.h"

namespace morvane::cli {

std::variant<RedefinedTypes, std::string> ReadPatchFiles(const CommandLine& command) {
  RedefinedTypes redefined;
  // The patches given are read once for every FILE, before any: they have a
  // bound of their own, as no FILE's patches are read while they are.
  PatchBudget reading(redefined, "--dehacked");
  // An included file that cannot be opened is passed over with a note, as
  // engines pass it over. Each include reads it: a name need not be one file
  // for the whole run.
  const IncludeResolver resolve =
      [&redefined](std::string_view name) -> std::optional<IncludedPiece> {
    std::shared_ptr<WadFile> file;
    try {
      file = OpenWadFile(std::string(name), OpenMode::kReadOnly);
    } catch (const FileError& error) {
      if (error.kind() != FileError::Kind::kOpen) throw;
      return std::nullopt;
    }
    const std::int64_t size = file->Size();
    return IncludedPiece{std::nullopt, size, [&redefined, file, name, size] {
                           return ReadPatchBytes(*file, 0, size, name, redefined);
                         }};
  };
  for (const std::string& name : command.dehacked) {
    try {
      const std::unique_ptr<WadFile> file = OpenWadFile(name, OpenMode::kReadOnly);
      if (!command.walk.exact) ReadDehackedFile(*file, name, resolve, reading);
    } catch (const FileError& error) {
      return "--dehacked: " + std::string(error.what());
    } catch (const std::bad_alloc&) {
      throw FileError(FileError::Kind::kOutOfMemory, name, "");
    }
  }
  return redefined;
}

}  // namespace morvane::cli
