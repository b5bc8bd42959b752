#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "container/entry_container.h"
#include "io/random_access_file.h"

namespace morvane {

// A ZIP archive as a container of entries, with the names source ports give
// them: an entry's full name is its path in the archive; a file in the root
// has a lump name, its name up to the first dot ("UMAPINFO.txt",
// "dehacked.deh"); folders, and the entries in them, have none. An include
// names an entry by its full name, in any case. Entries with one local
// header (ArchiveEntry::data_offset) share their stored data, and so are one
// piece for the patches read from them.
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
  bool IsFolder(std::size_t entry) const override { return Entry(entry).is_directory; }
  std::int64_t Size(std::size_t entry) const override { return Entry(entry).size; }
  std::optional<Extent> Piece(std::size_t entry) const override;
  // Taken out into memory, no more than its declared size; an entry that
  // holds more is damaged (FileError kDamaged naming it).
  std::string ReadText(std::size_t entry, const std::function<void()>& check_stop) override;
  std::string SourceName(std::size_t entry) const override { return Entry(entry).name; }
  EntryNote NoteAbout(std::size_t entry) const override { return {Entry(entry).name, ""}; }

  // An entry whose maps are walked: a file whose name ends in .wad, any case.
  bool IsWadEntry(std::size_t entry) const;
  // maps/NAME.wad is the map NAME, as source ports load it: NAME in upper
  // case, fit for a report; "" for a WAD entry anywhere else. Where every
  // entry lies in one folder (but maps/), as in an archive made of a mod's
  // folder, that folder is the root: FOLDER/maps/NAME.wad.
  std::string MapNameOf(std::size_t entry) const;
  // That folder with its slash ("mymod/"), or "".
  const std::string& common_folder() const { return common_folder_; }

  Archive& archive() { return archive_; }
  const ArchiveEntry& Entry(std::size_t entry) const { return archive_.Entries()[entry]; }

 private:
  RandomAccessFile& file_;
  Archive& archive_;
  std::string common_folder_;
};

}  // namespace morvane
