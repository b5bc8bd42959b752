#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "things/redefined_types.h"

namespace morvane {

// Follows the includes of one patch reading. An include is passed over, with
// a note in `redefined`, when there is no resolver, when it would close a
// cycle (its name is open already), nest more than kMaxIncludeDepth deep or
// exceed kMaxIncludes, or when it names no file; an unreadable one, or one
// past kMaxIncludedSize in all, makes `redefined` unreadable.
class IncludeFollower {
 public:
  using Reader = std::function<void(std::string_view text, std::string_view name)>;

  // For the reading of `root`, whose own name is open from the start.
  IncludeFollower(std::string_view root, const IncludeResolver& resolve, RedefinedTypes& redefined)
      : resolve_(resolve), redefined_(redefined), open_{std::string(root)} {}

  // Reads the file `name` that `source` includes with `read`, the file open
  // while it runs.
  void Follow(std::string_view source, std::string_view name, const Reader& read);

 private:
  void PassOver(std::string_view source, std::string_view name, const std::string& why);

  const IncludeResolver& resolve_;
  RedefinedTypes& redefined_;
  std::vector<std::string> open_;  // the names being read, outermost first
  int followed_ = 0;
  std::int64_t included_size_ = 0;
};

}  // namespace morvane
