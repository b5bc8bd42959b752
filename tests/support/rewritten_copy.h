#pragma once

// A copy of a WAD made by others, rewritten on disk as the command line
// rewrites a file: for the tests on Freedoom and in Doom engines.

#include <cstdint>
#include <filesystem>
#include <string>

#include "pipeline/wad_file_walk.h"
#include "platform/wad_file.h"
#include "random/random_source.h"

namespace morvane::testing {

// Copies `wad` to `copy`, over any file there, and rewrites the copy in
// place with the default options from state `seed`.
inline WalkSummary RewriteCopy(const std::string& wad, const std::string& copy,
                               std::uint32_t seed) {
  std::filesystem::copy_file(wad, copy, std::filesystem::copy_options::overwrite_existing);
  RandomSource random;
  random.RandomState = seed;
  auto file = OpenWadFile(copy, OpenMode::kReadWrite);
  return UpdateWadMaps(*file, {}, random);
}

}  // namespace morvane::testing
