#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mods/patch_budget.h"
#include "mods/redefined_types.h"

namespace morvane {

// Follows the includes of one patch reading, as many as there are: the
// reading's one bound (PatchBudget) holds them. An include is passed over,
// with a note in the reading's set, when there is no resolver, when it would
// close a cycle (its name is open already: "it includes itself", or "a
// cycle: DECORATE → B → DECORATE"), or when it names no file.
// One nested more than kMaxIncludeDepth deep makes the set unreadable, as do
// an unreadable one and one past the reading's bound; one that the file's
// reading has read that way already is not read again (PatchBudget::Take).
// Where the resolver finds more than one file of the name, each is read.
class IncludeFollower {
 public:
  using Reader = std::function<void(std::string_view text, std::string_view name)>;

  // For the reading of `root`, whose own name is open from the start.
  IncludeFollower(std::string_view root, const IncludeResolver& resolve, PatchBudget& reading)
      : resolve_(resolve), reading_(reading), open_{root} {}

  // Reads the file `name` that `source` includes, as `way`, with `read`, the
  // file open while it runs. `source` and `name` must last until it returns.
  void Follow(std::string_view source, std::string_view name, PatchWay way, const Reader& read);
  // Only the first include that names no file is noted.
  void NoteMissingOnce() { missing_once_ = true; }

 private:
  void PassOver(std::string_view source, std::string_view name, std::string_view kind,
                const std::string& why);
  // "a cycle: A → B → A", from the open name at `from` to `name`.
  std::string Cycle(std::size_t from, std::string_view name) const;

  const IncludeResolver& resolve_;
  PatchBudget& reading_;
  // The names being read, outermost first: each lies in the text that
  // includes it, which is being read while it is.
  std::vector<std::string_view> open_;
  bool missing_once_ = false;
  bool noted_missing_ = false;
};

}  // namespace morvane
