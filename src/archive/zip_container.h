#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "archive/root_names.h"
#include "container/entry_container.h"
#include "io/random_access_file.h"

namespace morvane {

// A ZIP archive as a container of entries, with the names GZDoom gives
// them (RootNames): an entry's full name is its path from the archive's root,
// which is the folder that holds every entry where the engine takes it so,
// and filter/ folders of a Doom game are at the root too; a file in the root
// has a lump name, its name up to the last dot, eight letters at most
// ("UMAPINFO.txt", "decorate2.txt" is DECORATE); folders, and the entries in
// them, have none. An include names an entry by its full name, in any case,
// or else by its lump name (CheckNumForFullName with its short-name
// fallback). Entries with one local header (ArchiveEntry::data_offset) share
// their stored data, and so are one piece for the patches read from them.
class ZipContainer final : public EntryContainer {
 public:
  // `file` is the archive's, and `archive` reads it; both must outlive this.
  ZipContainer(RandomAccessFile& file, Archive& archive);

  const std::string& Path() const override { return file_.Path(); }
  FileFormat Format() const override { return FileFormat::kArchive; }
  std::int64_t FileSize() const override { return file_.Size(); }
  std::size_t EntryCount() const override { return archive_.Entries().size(); }
  std::optional<std::string_view> LumpName(std::size_t entry) const override;
  std::string_view FullName(std::size_t entry) const override { return Entry(entry).name; }
  std::optional<std::string_view> SeenName(std::size_t entry) const override {
    return Roots().Of(archive_.Entries(), entry);
  }
  // Entries from filter/ folders come after the others, as the engine moves
  // them to the end.
  std::size_t Place(std::size_t entry) const override {
    return Roots().Filtered(entry) ? EntryCount() + entry : entry;
  }
  bool IsFolder(std::size_t entry) const override { return Entry(entry).is_directory; }
  std::int64_t Size(std::size_t entry) const override { return Entry(entry).size; }
  std::optional<Extent> Piece(std::size_t entry) const override;
  // Taken out into memory, no more than its declared size; an entry that
  // holds more is damaged (FileError kDamaged naming it).
  std::string ReadText(std::size_t entry, const std::function<void()>& check_stop) override;
  // By its full name; else by the name as stored, which a ZSCRIPT include
  // relative to the including entry's stored name gives; else, for a name
  // of up to eight letters with no dot or slash, by its lump name.
  std::optional<EntryRef> FindIncluded(std::string_view name, std::size_t from) override;
  std::string SourceName(std::size_t entry) const override { return Entry(entry).name; }
  EntryNote NoteAbout(std::size_t entry) const override { return {Entry(entry).name, ""}; }

  // An entry whose maps are walked: a file whose name ends in .wad, any case.
  bool IsWadEntry(std::size_t entry) const;
  // maps/NAME.wad from the root is the map NAME, as source ports load it:
  // NAME in upper case, fit for a report; "" for a WAD entry anywhere else.
  std::string MapNameOf(std::size_t entry) const;

  Archive& archive() { return archive_; }
  const ArchiveEntry& Entry(std::size_t entry) const { return archive_.Entries()[entry]; }

 private:
  // Made at the first lookup, over the entries the archive lists.
  const RootNames& Roots() const {
    if (!roots_) roots_.emplace(archive_.Entries());
    return *roots_;
  }

  RandomAccessFile& file_;
  Archive& archive_;
  mutable std::optional<RootNames> roots_;
};

}  // namespace morvane
