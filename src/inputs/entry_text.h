#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "container/entry_container.h"
#include "mods/patch_budget.h"

namespace morvane {

// The text of `entry` of `container`, a patch named `source` that `budget`
// has counted: nullopt, with the set made unreadable, where it has bytes not
// wholly inside the file ("the lump lies outside the file"), or where the
// container cannot take it out (its kDamaged reason). An archive's entry asks
// the budget's stop at each block taken out. Other errors pass through.
std::optional<std::string> ReadPatchText(EntryContainer& container, std::size_t entry,
                                         std::string_view source, PatchBudget& budget);

}  // namespace morvane
