#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "text/ascii_words.h"

namespace morvane {

// What an archive's entry names say, as source ports read them.

// An entry whose maps are walked: a file whose name ends in .wad, any case.
inline bool IsWadEntry(const ArchiveEntry& entry) {
  const std::string_view name = entry.name;
  return !entry.is_directory && name.size() > 4 &&
         UpperAscii(name.substr(name.size() - 4)) == ".WAD";
}

// A file in the archive's root by its name up to the first dot, which is the
// lump it stands for ("UMAPINFO.txt", "dehacked.deh"); nullopt for a folder
// or an entry in one.
inline std::optional<std::string_view> RootStem(const ArchiveEntry& entry) {
  if (entry.is_directory || entry.name.find('/') != std::string::npos) return std::nullopt;
  return std::string_view(entry.name).substr(0, entry.name.find('.'));
}

}  // namespace morvane
