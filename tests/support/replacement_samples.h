#pragma once

// The files the replacement tests rebuild whole, and what they know of the
// new files a rebuild makes: the core's faults, the platform's files on disk
// and the command line's interruptions use the same ones.

#include <sys/stat.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/rebuilt_samples.h"

namespace morvane::testing {

inline constexpr std::uint32_t kSeed = 21;
inline constexpr std::uint32_t kLaterSeed = 22;

struct Sample {
  std::string name;
  Bytes bytes;
};

// Small enough for a case per write, large enough for several blocks.
inline const std::vector<Sample>& SmallSamples() {
  static const std::vector<Sample> samples = {{"udmf.wad", UdmfWad(2, 600)},
                                              {"maps.pk3", MapsPk3(2, 800)}};
  return samples;
}

// The hidden name of a new file made beside `name`, as a pattern.
inline std::string NewFileName(const std::string& name) {
  return "\\." + std::regex_replace(name, std::regex("\\."), "\\.") + "\\.morvane-[0-9]+-[0-9]+";
}

inline ino_t Inode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace morvane::testing
