#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "container/entry_container.h"
#include "mods/patch_budget.h"

namespace morvane {

// Where the bytes of `entry` of `container` lie, as one reading tells its
// pieces apart: `space` names the container among those the reading reads.
// nullopt where the container does not know.
std::optional<PatchPiece> PieceOf(const EntryContainer& container, std::size_t entry,
                                  std::int64_t space);

// The one include resolver: a name that entry `from` of `container` includes
// leads where the container's FindIncluded says (a WAD's last lump of the
// name, an archive's last entry of the full name, a file opened beside the
// patch), read as part of `budget`. `container` and `budget` must outlive
// the resolver.
IncludeResolver ResolveIncludes(EntryContainer& container, std::size_t from, std::int64_t space,
                                PatchBudget& budget);

}  // namespace morvane
