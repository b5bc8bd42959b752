#include "wad/wad_patches.h"

#include <algorithm>
#include <array>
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

using FoldedName = std::array<char, kLumpNameSize>;

// A lump name up to its NUL, in upper case, NULs after it: names that engines
// take for one compare equal.
FoldedName Folded(std::string_view name) {
  FoldedName folded{};
  name = LumpNameUpToNul(name);
  for (std::size_t i = 0; i < name.size() && i < folded.size(); ++i) {
    const char c = name[i];
    folded[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return folded;
}

class WadPatchReader {
 public:
  WadPatchReader(RandomAccessFile& file, const WadDirectory& directory, std::int64_t space,
                 PatchBudget& reading)
      : file_(file), directory_(directory), space_(space), reading_(reading) {}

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
  std::optional<IncludedPiece> Included(std::string_view name) {
    if (name.size() > kLumpNameSize) return std::nullopt;
    const std::optional<std::int32_t> entry = LastNamed(name);
    if (!entry) return std::nullopt;
    return IncludedPiece{Piece(*entry), std::max(directory_.LumpSize(*entry), 0),
                         [this, entry = *entry, name] { return Read(entry, name); }};
  }

 private:
  PatchPiece Piece(std::int32_t entry) const {
    return {space_, directory_.LumpOffset(entry), directory_.LumpSize(entry)};
  }

  // The bytes of `entry`, of kMaxPatchSize at most; nullopt, with the set
  // made unreadable, where they do not lie wholly in the file.
  std::optional<std::string> Read(std::int32_t entry, std::string_view source) {
    const std::int32_t size = directory_.LumpSize(entry);
    if (size != 0 && directory_.Fit(entry) != ExtentFit::kInside) {
      reading_.redefined().MarkUnreadable(
          "outside the file", NameInLine(source) + ": unreadable (the lump lies outside the file)");
      return std::nullopt;
    }
    return ReadPatchBytes(file_, directory_.LumpOffset(entry), size, source, reading_.redefined());
  }

  std::optional<std::int32_t> LastNamed(std::string_view name) {
    if (by_name_.empty()) {
      // Sorted once, at the first include: a file of many lumps that include
      // many others looks each up in a few steps.
      by_name_.reserve(static_cast<std::size_t>(directory_.entry_count()));
      for (std::int32_t i = 0; i < directory_.entry_count(); ++i) {
        by_name_.emplace_back(Folded(directory_.Name(i)), i);
      }
      std::sort(by_name_.begin(), by_name_.end());
    }
    const FoldedName folded = Folded(name);
    // The first past every entry of the name; the one before it is the last.
    const auto past = std::upper_bound(by_name_.begin(), by_name_.end(),
                                       std::pair(folded, directory_.entry_count()));
    if (past == by_name_.begin() || std::prev(past)->first != folded) return std::nullopt;
    return std::prev(past)->second;
  }

  RandomAccessFile& file_;
  const WadDirectory& directory_;
  std::int64_t space_;
  PatchBudget& reading_;
  std::vector<std::pair<FoldedName, std::int32_t>> by_name_;  // every entry, by name and place
};

}  // namespace

void ReadWadPatches(RandomAccessFile& file, const WadDirectory& directory, std::string_view entry,
                    std::int64_t space, PatchBudget& reading) {
  WadPatchReader reader(file, directory, space, reading);
  const std::string prefix = entry.empty() ? std::string() : std::string(entry) + " ";
  const IncludeResolver resolve = [&reader](std::string_view name) {
    return reader.Included(name);
  };
  for (const std::int32_t lump : directory.patch_lumps()) {
    if (reading.spent()) return;
    reading.CheckStop();
    const std::string source = prefix + PrintableLumpName(directory.Name(lump));
    const PatchLump kind = *PatchLumpOfName(LumpNameUpToNul(directory.Name(lump)));
    ReadPatch(reading, source, [&] {
      if (const std::optional<std::string> text = reader.Text(lump, source, WayOf(kind))) {
        ReadPatchLump(kind, *text, source, resolve, reading);
      }
    });
  }
}

}  // namespace morvane
