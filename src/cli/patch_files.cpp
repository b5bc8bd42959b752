#include "cli/patch_files.h"

#include <memory>
#include <optional>

#include "io/file_error.h"
#include "platform/wad_file.h"
#include "things/patch_lumps.h"

namespace morvane::cli {

std::variant<RedefinedTypes, std::string> ReadPatchFiles(const CommandLine& command) {
  RedefinedTypes redefined;
  // An included file that cannot be opened is passed over with a note, as
  // engines pass it over.
  const IncludeResolver resolve =
      [&redefined](std::string_view name) -> std::optional<std::string> {
    std::unique_ptr<WadFile> file;
    try {
      file = OpenWadFile(std::string(name), OpenMode::kReadOnly);
    } catch (const FileError& error) {
      if (error.kind() != FileError::Kind::kOpen) throw;
      return std::nullopt;
    }
    return ReadPatchBytes(*file, 0, file->Size(), name, redefined).value_or(std::string());
  };
  for (const std::string& name : command.dehacked) {
    try {
      const std::unique_ptr<WadFile> file = OpenWadFile(name, OpenMode::kReadOnly);
      if (!command.walk.exact) ReadDehackedFile(*file, name, resolve, redefined);
    } catch (const FileError& error) {
      return "--dehacked: " + std::string(error.what());
    }
  }
  return redefined;
}

}  // namespace morvane::cli
