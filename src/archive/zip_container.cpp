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
    if (offset < 0 || end > size_) {
      throw FileError::Damaged(
          FileFormat::kArchive, archive_,
          "it holds more than the " + std::to_string(size_) + " bytes its directory declares",
          entry_);
    }
    if (end > Size()) text_.resize(static_cast<std::size_t>(end));
    std::memcpy(text_.data() + offset, data.data(), data.size());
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
    : file_(file), archive_(archive) {}

std::optional<std::string_view> ZipContainer::LumpName(std::size_t entry) const {
  const std::optional<std::string_view> root = SeenName(entry);
  if (!root || Entry(entry).is_directory || root->find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  return ShortNameOf(*root);
}

std::optional<EntryRef> ZipContainer::FindIncluded(std::string_view name, std::size_t) {
  if (name.starts_with('/')) name.remove_prefix(1);  // as the engine ignores it
  std::optional<std::size_t> found = FindLast(*this, name, NameKind::kFull);
  if (!found) found = FindLast(*this, name, NameKind::kStored);
  if (!found && name.size() <= 8 && name.find_first_of("./") == std::string_view::npos) {
    found = FindLast(*this, name, NameKind::kLump);
  }
  if (!found) return std::nullopt;
  return EntryRef{this, *found};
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
  const std::optional<std::string_view> root = SeenName(entry);
  if (!root) return {};
  const std::string_view name = *root;
  if (name.size() <= 9 || UpperAscii(name.substr(0, 5)) != "MAPS/") return {};
  const std::string_view file = name.substr(5, name.size() - 9);
  if (file.find('/') != std::string_view::npos) return {};
  return PrintableLumpName(UpperAscii(file));
}

}  // namespace morvane
