#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container/entry_container.h"
#include "io/extent.h"
#include "io/random_access_file.h"
#include "text/lump_names.h"
#include "wad/wad_format.h"

namespace morvane {

// [begin, end) of a lump clipped to the file; empty when no byte of it is in
// the file. For telling which lumps overlap.
struct LumpRange {
  std::int64_t begin = 0;
  std::int64_t end = 0;

  bool empty() const { return end <= begin; }
  std::int64_t size() const { return empty() ? 0 : end - begin; }
  bool Overlaps(const LumpRange& other) const {
    return !empty() && !other.empty() && begin < other.end && other.begin < end;
  }
};

// Whether `file` starts as a WAD file does: with "IWAD" or "PWAD". A read
// that fails or comes up short throws FileError(kRead).
bool LooksLikeWadFile(RandomAccessFile& file);

// The header and the directory of one WAD file, read once and checked against
// the file, as a container of lumps: each named up to its NUL, looked up in
// any case, and read where it lies.
class WadDirectory final : public EntryContainer {
 public:
  // Reads the header and the directory of `file`, which must outlive it.
  // `where` names the archive entry that holds the WAD ("" for a WAD file).
  // Throws FileError: kOpen for a file larger than a WAD's offsets can
  // reach, kDamaged for a file that is not a WAD (FileFormat::kNone), or for
  // a header or a directory that does not fit in the file.
  explicit WadDirectory(RandomAccessFile& file, std::string where = {});

  RandomAccessFile& file() const { return file_; }
  // The archive entry that holds the WAD; "" for a WAD file.
  const std::string& where() const { return where_; }
  std::int64_t file_size() const { return file_size_; }
  std::int32_t offset() const { return offset_; }  // of the directory in the file
  std::int32_t entry_count() const { return static_cast<std::int32_t>(entries_.size()); }

  std::int32_t LumpOffset(std::int32_t entry) const {
    return entries_[Index(entry)].lump_offset.get();
  }
  std::int32_t LumpSize(std::int32_t entry) const { return entries_[Index(entry)].lump_size.get(); }
  // All eight bytes of the entry's name.
  std::string_view Name(std::int32_t entry) const {
    const auto& name = entries_[Index(entry)].name;
    return {name.data(), name.size()};
  }
  LumpRange Range(std::int32_t entry) const;
  const RawDirectoryEntry& Raw(std::int32_t entry) const { return entries_[Index(entry)]; }
  // A lump with bytes, every one of them inside the file.
  bool WholeInFile(std::int32_t entry) const {
    return LumpSize(entry) > 0 && Fit(Index(entry)) == ExtentFit::kInside;
  }

  // The container of lumps.
  const std::string& Path() const override { return path_; }
  FileFormat Format() const override { return FileFormat::kWad; }
  std::int64_t FileSize() const override { return file_size_; }
  std::size_t EntryCount() const override { return entries_.size(); }
  std::optional<std::string_view> LumpName(std::size_t entry) const override {
    return LumpNameUpToNul(NameAt(entry));
  }
  std::string_view FullName(std::size_t entry) const override {
    return LumpNameUpToNul(NameAt(entry));
  }
  std::int64_t Size(std::size_t entry) const override { return entries_[entry].lump_size.get(); }
  std::optional<Extent> StoredExtent(std::size_t entry) const override {
    return Extent{entries_[entry].lump_offset.get(), entries_[entry].lump_size.get()};
  }
  // The lump's max(size, 0) bytes at its offset, in one read.
  std::string ReadText(std::size_t entry, const std::function<void()>& check_stop) override;
  // The last lump of that name, in any case; a name longer than a lump's
  // reaches none.
  std::optional<EntryRef> FindIncluded(std::string_view name, std::size_t from) override;
  // The lump's name after the archive entry that holds the WAD, if any.
  std::string SourceName(std::size_t entry) const override;
  EntryNote NoteAbout(std::size_t entry) const override;

 private:
  static std::size_t Index(std::int32_t entry) { return static_cast<std::size_t>(entry); }
  std::string_view NameAt(std::size_t entry) const {
    return {entries_[entry].name.data(), entries_[entry].name.size()};
  }

  RandomAccessFile& file_;
  std::string path_;
  std::string where_;
  std::int64_t file_size_ = 0;
  std::int32_t offset_ = 0;
  std::vector<RawDirectoryEntry> entries_;
};

}  // namespace morvane
