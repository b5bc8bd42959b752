#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace morvane {

// The names GZDoom's file system gives an archive's entries
// (PostProcessArchive in resourcefile.cpp): with the folder that holds them
// all stripped where FindCommonFolder strips it, and each entry of a filter/
// folder that can apply to a Doom game moved to the root, after the others.
// Entries it drops (Mac resource forks, programs, the other games' filter
// folders) and folders have no such name.
class RootNames {
 public:
  explicit RootNames(std::span<const ArchiveEntry> entries);

  // The entry's name as the engine sees it ("decorate.txt" for
  // "mymod/decorate.txt"); nullopt for none.
  std::optional<std::string_view> Of(std::span<const ArchiveEntry> entries,
                                     std::size_t entry) const;
  // Whether the entry came to the root from a filter/ folder: such entries
  // come after the others, as the engine moves them to the end.
  bool Filtered(std::size_t entry) const { return filtered_[entry]; }
  // The folder stripped from every entry ("mymod/"), as its length.
  std::size_t CommonFolder() const { return common_; }

 private:
  static constexpr std::int32_t kUnseen = -1;
  std::vector<std::int32_t> start_;  // where the name the engine sees starts
  std::vector<bool> filtered_;
  std::size_t common_ = 0;
};

// Whether GZDoom reads filter/NAME/ when it plays some Doom game: game-Doom
// and the blankets over it, each dotted part of a Doom IWAD's autoname
// (doom, doom.id, doom.id.doom2, hacx, ...), and every other doom.* name
// (doom.doom2), in any case.
bool IsDoomFilter(std::string_view name);

// GZDoom's short name of a root entry: its name up to the last dot, at most
// eight letters ("decorate2.txt" is DECORATE).
std::string_view ShortNameOf(std::string_view root_name);

}  // namespace morvane
