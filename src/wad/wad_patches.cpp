#include "wad/wad_patches.h"

#include <algorithm>
#include <optional>
#include <string>

#include "things/patch_lumps.h"
#include "things/text_words.h"

namespace morvane {
namespace {

class WadPatchReader {
 public:
  WadPatchReader(RandomAccessFile& file, const WadDirectory& directory, std::string_view entry,
                 RedefinedTypes& redefined)
      : file_(file),
        directory_(directory),
        name_(entry.empty() ? file.Path() : std::string(entry)),
        redefined_(redefined) {}

  // The text of `entry`, named `source`; nullopt, with the set made
  // unreadable, where it cannot be read whole.
  std::optional<std::string> Text(std::int32_t entry, std::string_view source) {
    const std::int32_t size = directory_.LumpSize(entry);
    if (size == 0) return std::string();
    if (size > kMaxPatchSize) {
      MarkPatchTooLarge(source, size, redefined_);
      return std::nullopt;
    }
    if (size < 0 || directory_.Range(entry).size() != size) {
      redefined_.MarkUnreadable(std::string(source) +
                                ": unreadable (the lump lies outside the file)");
      return std::nullopt;
    }
    return ReadPatchBytes(file_, directory_.LumpOffset(entry), size, source, redefined_);
  }

  // The text an include names; "" for one that cannot be read whole, which
  // has made the set unreadable already.
  std::optional<std::string> Included(std::string_view name) {
    if (name.size() > kLumpNameSize) return std::nullopt;
    for (std::int32_t entry = directory_.entry_count(); entry-- > 0;) {
      if (!SameWord(LumpNameUpToNul(directory_.Name(entry)), name)) continue;
      if (!budget_.Take(std::max(directory_.LumpSize(entry), 0), name_, redefined_)) {
        return std::string();
      }
      return Text(entry, name).value_or(std::string());
    }
    return std::nullopt;
  }

 private:
  RandomAccessFile& file_;
  const WadDirectory& directory_;
  std::string name_;  // of the file, or of the archive's entry
  RedefinedTypes& redefined_;
  IncludeBudget budget_;  // for all the lumps of the file
};

}  // namespace

void ReadWadPatches(RandomAccessFile& file, const WadDirectory& directory, std::string_view entry,
                    RedefinedTypes& redefined) {
  WadPatchReader reader(file, directory, entry, redefined);
  const std::string prefix = entry.empty() ? std::string() : std::string(entry) + " ";
  const IncludeResolver resolve = [&reader](std::string_view name) {
    return reader.Included(name);
  };
  for (const std::int32_t entry : directory.patch_lumps()) {
    const std::string name = PrintableLumpName(directory.Name(entry));
    const std::string source = prefix + name;
    const std::optional<PatchLump> kind = PatchLumpOfName(LumpNameUpToNul(directory.Name(entry)));
    if (const std::optional<std::string> text = reader.Text(entry, source)) {
      ReadPatchLump(*kind, *text, source, resolve, redefined);
    }
  }
}

}  // namespace morvane
