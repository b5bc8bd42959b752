#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mods/patch_budget.h"
#include "mods/redefined_types.h"

namespace morvane {

// Follows the includes of one patch reading. An include is passed over, with
// a note in the reading's set, when there is no resolver, when it would close
// a cycle (its name is open already), nest more than kMaxIncludeDepth deep or
// exceed kMaxIncludes, or when it names no file. One that the file's reading
// has read that way already is not read again (PatchBudget::Take); an
// unreadable one, or one past the reading's bound, makes the set unreadable.
class IncludeFollower {
 public:
  using Reader = std::function<void(std::string_view text, std::string_view name)>;

  // For the reading of `root`, whose own name is open from the start.
  IncludeFollower(std::string_view root, const IncludeResolver& resolve, PatchBudget& reading)
      : resolve_(resolve), reading_(reading), open_{root} {}

  // Reads the file `name` that `source` includes, as `way`, with `read`, the
  // file open while it runs. `source` and `name` must last until it returns.
  void Follow(std::string_view source, std::string_view name, PatchWay way, const Reader& read);

 private:
  void PassOver(std::string_view source, std::string_view name, const std::string& why);

  const IncludeResolver& resolve_;
  PatchBudget& reading_;
  // The names being read, outermost first: each lies in the text that
  // includes it, which is being read while it is.
  std::vector<std::string_view> open_;
  int followed_ = 0;
};

}  // namespace morvane
