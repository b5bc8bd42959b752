#pragma once

#include <string>

#include "io/random_access_file.h"
#include "wad/map_index.h"
#include "wad/wad_directory.h"

namespace morvane {

// A WAD opened for a walk: its directory, then the index of its maps, built
// at once so that a file refused for either is refused before anything is
// said of it. Not movable: the index refers to the directory.
struct OpenedWad {
  // `where`: the archive entry that holds the WAD ("" for a WAD file).
  explicit OpenedWad(RandomAccessFile& file, std::string where = {})
      : directory(file, std::move(where)), maps(directory) {}
  OpenedWad(const OpenedWad&) = delete;
  OpenedWad& operator=(const OpenedWad&) = delete;

  WadDirectory directory;
  MapIndex maps;
};

}  // namespace morvane
