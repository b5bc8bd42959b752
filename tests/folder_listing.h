#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace morvane::testing {

// The names in `folder`, hidden ones too, in UTF-8, sorted.
inline std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(Utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names in `folder` of the hidden files a copy or a new file is built
// under, which a finished command must not leave behind.
inline std::vector<std::string> TemporaryNames(const std::filesystem::path& folder) {
  std::vector<std::string> left;
  for (const std::string& name : FolderListing(folder)) {
    if (name.find(".morvane-") != std::string::npos) left.push_back(name);
  }
  return left;
}

}  // namespace morvane::testing
