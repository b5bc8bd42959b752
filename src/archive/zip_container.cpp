/*
 * Shows a ZIP archive's entries under the names source ports give them and takes their data out as
 * text. The constructor looks over the entry names once and keeps the folder that holds them all,
 * which MapNameOf skips; LumpName goes by the whole path instead. ReadText has the archive extract
 * into a TextSink, a file interface over a string, so the size limit and the stop are handled as
 * each block is written.
 */
#include "archive/zip_container.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "io/file_error.h"
#include "text/ascii_words.h"
#include "text/lump_names.h"

namespace morvane {
namespace {

// An entry's text as it is taken out, into no more memory than its declared
// size, with the stop asked at each block that comes.
class TextSink : public RandomAccessFile {
 public:
  TextSink(std::string& text, const std::string& archive, const std::string& entry,
           std::int64_t size, const std::function<void()>& check_stop)
      : text_(text), archive_(archive), entry_(entry), size_(size), check_stop_(check_stop) {
    // WriteAt refuses to pass `size`, so with this much reserved its resizes never move the text.
    text_.reserve(static_cast<std::size_t>(size));
  }

  const std::string& Path() const override { return archive_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(text_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    if (offset < 0 || offset >= Size()) return 0;
    const std::size_t count = std::min(out.size(), text_.size() - static_cast<std::size_t>(offset));
    std::memcpy(out.data(), text_.data() + offset, count);
    return count;
  }
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    const std::int64_t end = offset + static_cast<std::int64_t>(data.size());
    // With 10 bytes declared, 4 bytes at offset 8 would end at 12 and are refused before the text
    // changes.
    if (offset < 0 || end > size_) {
      throw FileError::Damaged(
          FileFormat::kArchive, archive_,
          "it holds more than the " + std::to_string(size_) + " bytes its directory declares",
          entry_);
    }
    if (end > Size()) text_.resize(static_cast<std::size_t>(end));
    std::memcpy(text_.data() + offset, data.data(), data.size());
    // The callback returns nothing, so it can stop the extraction only by throwing; an empty one
    // is skipped.
    if (check_stop_) check_stop_();
  }

 private:
  std::string& text_;
  const std::string& archive_;
  const std::string& entry_;
  std::int64_t size_;
  const std::function<void()>& check_stop_;
};

}  // namespace

ZipContainer::ZipContainer(RandomAccessFile& file, Archive& archive)
    : file_(file), archive_(archive) {
  const std::span<const ArchiveEntry> entries = archive_.Entries();
  if (entries.empty()) return;
  const std::string_view first = entries.front().name;
  const std::size_t slash = first.find('/');
  if (slash == std::string_view::npos || slash == 0) return;
  const std::string folder = UpperAscii(first.substr(0, slash + 1));
  // A folder engines read for themselves is no mod's root.
  if (folder == "MAPS/") return;
  for (const ArchiveEntry& entry : entries) {
    const std::string_view name = entry.name;
    // One entry outside the folder, such as a readme in the root, leaves common_folder_ empty.
    if (name.size() < folder.size() || UpperAscii(name.substr(0, folder.size())) != folder) return;
  }
  common_folder_ = std::string(first.substr(0, slash + 1));
}

std::optional<std::string_view> ZipContainer::LumpName(std::size_t entry) const {
  const ArchiveEntry& it = Entry(entry);
  if (it.is_directory || it.name.find('/') != std::string::npos) return std::nullopt;
  // Without a dot, find gives npos and substr takes the whole name.
  return std::string_view(it.name).substr(0, it.name.find('.'));
}

std::optional<Extent> ZipContainer::Piece(std::size_t entry) const {
  const ArchiveEntry& it = Entry(entry);
  if (it.data_offset < 0) return std::nullopt;
  return Extent{it.data_offset, it.size};
}

std::string ZipContainer::ReadText(std::size_t entry, const std::function<void()>& check_stop) {
  const ArchiveEntry& it = Entry(entry);
  std::string text;
  TextSink sink(text, file_.Path(), it.name, it.size, check_stop);
  archive_.Extract(entry, sink);
  return text;
}

bool ZipContainer::IsWadEntry(std::size_t entry) const {
  const ArchiveEntry& it = Entry(entry);
  const std::string_view name = it.name;
  return !it.is_directory && name.size() > 4 && UpperAscii(name.substr(name.size() - 4)) == ".WAD";
}

std::string ZipContainer::MapNameOf(std::size_t entry) const {
  const std::string_view name = std::string_view(Entry(entry).name).substr(common_folder_.size());
  // "maps/" and ".wad" take 9 characters, so a map's name needs at least 10. The ending is cut off
  // without a look at it, so this is meant for entries IsWadEntry accepts. "maps/map01.wad" has 14
  // characters: the 5 after the slash, "map01", are reported as MAP01.
  if (name.size() <= 9 || UpperAscii(name.substr(0, 5)) != "MAPS/") return {};
  const std::string_view file = name.substr(5, name.size() - 9);
  if (file.find('/') != std::string_view::npos) return {};
  return PrintableLumpName(UpperAscii(file));
}

}  // namespace morvane
