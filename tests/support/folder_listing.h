#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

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

// The name of the `n`th hidden file this process builds beside `name`.
inline std::string HiddenName(const std::string& name, int n) {
#ifdef _WIN32
  const int pid = ::_getpid();
#else
  const int pid = static_cast<int>(::getpid());
#endif
  return "." + name + ".morvane-" + std::to_string(pid) + "-" + std::to_string(n);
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
