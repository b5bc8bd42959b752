#include "inputs/entry_text.h"

#include "io/file_error.h"

namespace morvane {

std::optional<std::string> ReadPatchText(EntryContainer& container, std::size_t entry,
                                         std::string_view source, PatchBudget& budget) {
  RedefinedTypes& redefined = budget.redefined();
  // Engines may read whatever they find past the end: the patch could say
  // anything.
  if (container.Size(entry) != 0 && container.Fit(entry) != ExtentFit::kInside) {
    redefined.MarkUnreadable("outside the file",
                             {NameInLine(source), "the lump lies outside the file"});
    return std::nullopt;
  }
  try {
    return container.ReadText(entry, [&budget] { budget.CheckStop(); });
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    redefined.MarkUnreadable("a damaged entry", {NameInLine(source), error.reason()});
    return std::nullopt;
  }
}

}  // namespace morvane
