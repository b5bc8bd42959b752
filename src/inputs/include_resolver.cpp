#include "inputs/include_resolver.h"

#include <algorithm>
#include <string>
#include <utility>

#include "inputs/entry_text.h"

namespace morvane {

std::optional<PatchPiece> PieceOf(const EntryContainer& container, std::size_t entry,
                                  std::int64_t space) {
  const std::optional<Extent> piece = container.Piece(entry);
  if (!piece) return std::nullopt;
  return PatchPiece{space, piece->offset, piece->size};
}

namespace {

IncludedPiece PieceFor(EntryRef& found, std::string_view name, std::int64_t space,
                       PatchBudget& budget) {
  EntryContainer& in = *found.container;
  const std::size_t entry = found.entry;
  return IncludedPiece{PieceOf(in, entry, space),
                       std::max<std::int64_t>(in.Size(entry), 0),
                       [&in, entry, name, &budget, keep = std::move(found.keep)] {
                         return ReadPatchText(in, entry, name, budget);
                       },
                       {}};
}

}  // namespace

IncludeResolver ResolveIncludes(EntryContainer& container, std::size_t from, std::int64_t space,
                                PatchBudget& budget) {
  return [&container, from, space, &budget](std::string_view name) -> std::optional<IncludedPiece> {
    std::optional<EntryRef> found = container.FindIncluded(name, from);
    if (!found) return std::nullopt;
    IncludedPiece piece = PieceFor(*found, name, space, budget);
    for (EntryRef& also : found->also) piece.more.push_back(PieceFor(also, name, space, budget));
    return piece;
  };
}

}  // namespace morvane
