#pragma once

// What the patch readers found, and the files that patches in tests include.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "things/redefined_types.h"

namespace morvane::testing {

// (type, origin) pairs in the order found.
using Found = std::vector<std::pair<ThingType, std::string>>;

inline Found FoundIn(const RedefinedTypes& redefined) {
  Found found;
  for (const Redefinition& r : redefined.redefinitions()) found.emplace_back(r.type, r.origin);
  return found;
}

// Files by name, and how many times they were asked for.

struct IncludedFiles {
  std::map<std::string, std::string> files;
  int asked = 0;

  IncludeResolver Resolver() {
    return [this](std::string_view name) -> std::optional<std::string> {
      ++asked;
      const auto file = files.find(std::string(name));
      if (file == files.end()) return std::nullopt;
      return file->second;
    };
  }
};

}  // namespace morvane::testing
