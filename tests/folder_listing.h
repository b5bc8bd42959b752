#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::testing {

// The names in `folder`, hidden ones too, sorted.
inline std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace morvane::testing
