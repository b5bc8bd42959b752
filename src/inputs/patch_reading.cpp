#include "inputs/patch_reading.h"

#include <optional>
#include <vector>

#include "inputs/entry_text.h"
#include "inputs/include_resolver.h"
#include "mods/dehacked.h"

namespace morvane {

void PatchReading::ReadPatchLumps(EntryContainer& container) {
  const std::int64_t space = next_space_++;
  const std::vector<std::size_t> lumps =
      FindAll(container, [](std::string_view name) { return PatchLumpOfName(name).has_value(); });
  for (const std::size_t lump : lumps) {
    if (spent()) return;
    budget_.CheckStop();
    if (container.Size(lump) == 0) continue;
    Read(container, lump, *PatchLumpOfName(*container.LumpName(lump)), space);
  }
}

void PatchReading::ReadPatchLump(EntryContainer& container, std::size_t entry, PatchLump kind) {
  Read(container, entry, kind, 0);
}

void PatchReading::Read(EntryContainer& container, std::size_t entry, PatchLump kind,
                        std::int64_t space) {
  const std::string source = container.SourceName(entry);
  const std::int64_t size = container.Size(entry);
  ReadPatch(budget_, source, [&] {
    if (size > kMaxPatchSize) return MarkPatchTooLarge(source, size, budget_.redefined());
    if (!budget_.Take(PieceOf(container, entry, space), WayOf(kind), size)) return;
    const IncludeResolver resolve = ResolveIncludes(container, entry, space, budget_);
    if (const std::optional<std::string> text = ReadPatchText(container, entry, source, budget_)) {
      morvane::ReadPatchLump(kind, *text, source, resolve, budget_);
    }
  });
}

void PatchReading::ReadPatchFile(LoneFile& file) {
  const std::string source(file.SourceName(0));
  const std::int64_t size = file.Size(0);
  if (size > kMaxPatchSize) return MarkPatchTooLarge(source, size, budget_.redefined());
  if (!budget_.Take(std::nullopt, PatchWay::kDehacked, size)) return;
  const IncludeResolver resolve = ResolveIncludes(file, 0, 0, budget_);
  if (const std::optional<std::string> text = ReadPatchText(file, 0, source, budget_)) {
    ReadDehacked(*text, source, budget_, resolve);
  }
}

}  // namespace morvane
