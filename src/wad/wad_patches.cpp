#include "wad/wad_patches.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inputs/entry_text.h"
#include "mods/patch_lumps.h"
#include "text/ascii_words.h"
#include "text/lump_names.h"

namespace morvane {
namespace {

class WadPatchReader {
 public:
  WadPatchReader(WadDirectory& directory, std::int64_t space, PatchBudget& reading)
      : directory_(directory), space_(space), reading_(reading) {}

  // The text of `entry`, named `source`, where it is to be read now as `way`:
  // nullopt where it is empty, has been read so already, cannot be read whole
  // (the set made unreadable) or would pass the reading's bound.
  std::optional<std::string> Text(std::int32_t entry, std::string_view source, PatchWay way) {
    const std::int32_t size = directory_.LumpSize(entry);
    if (size == 0) return std::nullopt;
    if (size > kMaxPatchSize) {
      MarkPatchTooLarge(source, size, reading_.redefined());
      return std::nullopt;
    }
    if (!reading_.Take(Piece(entry), way, size)) return std::nullopt;
    return Read(entry, source);
  }

  // The last lump named `name`, for an include; nullopt for none.
  std::optional<IncludedPiece> Included(std::string_view name, std::size_t from) {
    const std::optional<EntryRef> found = directory_.FindIncluded(name, from);
    if (!found) return std::nullopt;
    const auto entry = static_cast<std::int32_t>(found->entry);
    return IncludedPiece{Piece(entry), std::max(directory_.LumpSize(entry), 0),
                         [this, entry, name] { return Read(entry, name); }};
  }

 private:
  PatchPiece Piece(std::int32_t entry) const {
    return {space_, directory_.LumpOffset(entry), directory_.LumpSize(entry)};
  }

  // The bytes of `entry`, of kMaxPatchSize at most; nullopt, with the set
  // made unreadable, where they do not lie wholly in the file.
  std::optional<std::string> Read(std::int32_t entry, std::string_view source) {
    const std::int32_t size = directory_.LumpSize(entry);
    if (size != 0 && directory_.Fit(static_cast<std::size_t>(entry)) != ExtentFit::kInside) {
      reading_.redefined().MarkUnreadable(
          "outside the file", NameInLine(source) + ": unreadable (the lump lies outside the file)");
      return std::nullopt;
    }
    return ReadPatchBytes(directory_.file(), directory_.LumpOffset(entry), size, source,
                          reading_.redefined());
  }

  WadDirectory& directory_;
  std::int64_t space_;
  PatchBudget& reading_;
};

}  // namespace

void ReadWadPatches(WadDirectory& directory, std::int64_t space, PatchBudget& reading) {
  WadPatchReader reader(directory, space, reading);
  const std::vector<std::size_t> lumps =
      FindAll(directory, [](std::string_view name) { return PatchLumpOfName(name).has_value(); });
  for (const std::size_t lump : lumps) {
    if (reading.spent()) return;
    reading.CheckStop();
    const std::string source = directory.SourceName(lump);
    const PatchLump kind = *PatchLumpOfName(*directory.LumpName(lump));
    const IncludeResolver resolve = [&reader, lump](std::string_view name) {
      return reader.Included(name, lump);
    };
    ReadPatch(reading, source, [&] {
      if (const std::optional<std::string> text =
              reader.Text(static_cast<std::int32_t>(lump), source, WayOf(kind))) {
        ReadPatchLump(kind, *text, source, resolve, reading);
      }
    });
  }
}

}  // namespace morvane
