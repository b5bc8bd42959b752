/*
 * Counts what one reading of a file's patches consumes and marks the set unreadable when a limit
 * is passed. Take charges text and pieces for good, while MayOpen only compares the bytes open
 * now, which OpenText adds and gives back.
 */
#include "mods/patch_budget.h"

#include <algorithm>

namespace morvane {

bool PatchBudget::Take(const std::optional<PatchPiece>& piece, PatchWay way, std::int64_t size) {
  if (spent_) return false;
  // The place is recorded before the piece is read, so a file that reaches itself under another
  // name is refused here.
  if (piece && !read_.emplace(piece->space, piece->offset, piece->size, way).second) return false;
  size = std::max<std::int64_t>(size, 0);
  if (text_ + size <= kMaxPatchText && pieces_ < kMaxPatchPieces) {
    text_ += size;
    ++pieces_;
    return true;
  }
  spent_ = true;
  redefined_.MarkUnreadable(
      "past the bound", {file_,
                         pieces_ < kMaxPatchPieces
                             ? "its patches come to over " + std::to_string(kMaxPatchText >> 20) +
                                   " MiB of text in all, includes counted"
                             : "its patches and their includes are more than " +
                                   WithThousands(kMaxPatchPieces) + " pieces",
                         UnreadablePatch::Way::kAllPatches});
  return false;
}

bool PatchBudget::MayOpen(std::string_view name, std::int64_t size) {
  if (open_ + size <= kMaxOpenPatchText) return true;
  redefined_.MarkUnreadable(
      "open at once",
      {NameInLine(name), "it and the texts that include it come to over " +
                             std::to_string(kMaxOpenPatchText >> 20) + " MiB, read at once"});
  return false;
}

}  // namespace morvane
