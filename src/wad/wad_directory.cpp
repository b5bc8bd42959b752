#include "wad/wad_directory.h"

#include <algorithm>
#include <array>

#include "io/file_error.h"

namespace morvane {
namespace {

LumpRange ClippedRange(std::int64_t offset, std::int64_t size, std::int64_t file_size) {
  if (offset < 0 || size <= 0 || offset >= file_size) return {};
  return {offset, std::min(file_size, offset + size)};
}

}  // namespace

bool LooksLikeWadFile(RandomAccessFile& file) {
  std::array<char, 4> magic{};
  if (file.Size() < static_cast<std::int64_t>(magic.size())) return false;
  ReadExactly(file, 0, std::as_writable_bytes(std::span(magic)));
  const std::string_view identification(magic.data(), magic.size());
  return identification == "IWAD" || identification == "PWAD";
}

WadDirectory::WadDirectory(RandomAccessFile& file, std::string where)
    : file_(file), path_(file.Path()), where_(std::move(where)), file_size_(file.Size()) {
  const std::string& path = path_;
  if (file_size_ > kMaxWadSize) {
    throw FileError(FileError::Kind::kOpen, path,
                    "The file is larger than 2 GiB, more than a WAD file can address");
  }
  if (!LooksLikeWadFile(file)) {
    throw FileError::Damaged(FileFormat::kNone, path, "is not a WAD file");
  }
  if (file_size_ < static_cast<std::int64_t>(sizeof(RawWadHeader))) {
    throw FileError::Damaged(
        FileFormat::kWad, path,
        "it is " + std::to_string(file_size_) + " bytes long, shorter than the 12-byte WAD header");
  }
  RawWadHeader header;
  ReadExactly(file, 0, std::as_writable_bytes(std::span(&header, 1)));
  const std::int32_t count = header.lump_count.get();
  offset_ = header.directory_offset.get();
  if (count <= 0) return;

  // Checked before anything is held: the entries take no more memory than
  // the file holds bytes.
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  if (!LiesInside({offset_, std::int64_t{count} * entry_size}, file_size_)) {
    throw FileError::Damaged(FileFormat::kWad, path,
                             "its directory of " + std::to_string(count) + " entries at offset " +
                                 std::to_string(offset_) + " lies outside the file (" +
                                 std::to_string(file_size_) + " bytes)");
  }
  entries_.resize(static_cast<std::size_t>(count));
  ReadExactly(file, offset_, std::as_writable_bytes(std::span(entries_)));
}

LumpRange WadDirectory::Range(std::int32_t entry) const {
  return ClippedRange(LumpOffset(entry), LumpSize(entry), file_size_);
}

std::string WadDirectory::ReadText(std::size_t entry, const std::function<void()>&) {
  const std::int32_t size = entries_[entry].lump_size.get();
  std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
  ReadExactly(file_, entries_[entry].lump_offset.get(), std::as_writable_bytes(std::span(text)));
  return text;
}

std::optional<EntryRef> WadDirectory::FindIncluded(std::string_view name, std::size_t) {
  if (name.size() > kLumpNameSize) return std::nullopt;
  const std::optional<std::size_t> found = FindLast(*this, LumpNameUpToNul(name), NameKind::kLump);
  if (!found) return std::nullopt;
  return EntryRef{this, *found};
}

std::string WadDirectory::SourceName(std::size_t entry) const {
  const std::string lump = PrintableLumpName(NameAt(entry));
  return where_.empty() ? lump : where_ + " " + lump;
}

EntryNote WadDirectory::NoteAbout(std::size_t entry) const {
  return {where_, PrintableLumpName(NameAt(entry)) + " "};
}

}  // namespace morvane
