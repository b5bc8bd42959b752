#include "mapfile/archive_patches.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "inputs/entry_text.h"
#include "io/file_error.h"
#include "text/ascii_words.h"
#include "wad/opened_wad.h"
#include "wad/wad_format.h"
#include "wad/wad_patches.h"

namespace morvane {
namespace {

// An entry's text as it is taken out, into no more memory than its declared
// size, with the stop asked at each block that comes.
class TextSink : public RandomAccessFile {
 public:
  TextSink(std::string& text, const std::string& path, std::int64_t size,
           const PatchBudget& reading)
      : text_(text), path_(path), size_(size), reading_(reading) {
    text_.reserve(static_cast<std::size_t>(size));
  }

  const std::string& Path() const override { return path_; }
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
          FileFormat::kArchive, path_,
          "it holds more than the " + std::to_string(size_) + " bytes its directory declares");
    }
    if (end > Size()) text_.resize(static_cast<std::size_t>(end));
    std::memcpy(text_.data() + offset, data.data(), data.size());
    reading_.CheckStop();
  }

 private:
  std::string& text_;
  const std::string& path_;
  std::int64_t size_;
  const PatchBudget& reading_;
};

// Compares names as engines look them up: in any letter case.
bool NameBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

}  // namespace

ArchivePatches::ArchivePatches(ZipContainer& zip, FileStore& store, const RedefinedTypes* given,
                               const RunProgress& progress)
    : zip_(zip),
      archive_(zip.archive()),
      reading_(redefined_, zip.Path(), [&progress] { progress.CheckStop(); }),
      extracted_(zip.EntryCount()) {
  if (given) redefined_ = *given;
  for (std::size_t i = 0; i < zip.EntryCount() && !reading_.spent(); ++i) {
    progress.CheckStop();
    if (zip.IsWadEntry(i)) {
      ReadWadEntry(i, store);
    } else {
      ReadRootEntry(i);
    }
  }
}

std::unique_ptr<RandomAccessFile> ArchivePatches::TakeExtracted(std::size_t index) {
  return std::move(extracted_[index]);
}

std::optional<PatchPiece> ArchivePatches::Piece(std::size_t index) const {
  const ArchiveEntry& entry = archive_.Entries()[index];
  if (entry.data_offset < 0) return std::nullopt;
  return PatchPiece{0, entry.data_offset, entry.size};
}

std::optional<std::string> ArchivePatches::EntryText(std::size_t index, std::string_view source) {
  const ArchiveEntry& entry = archive_.Entries()[index];
  std::string text;
  try {
    TextSink sink(text, entry.name, entry.size, reading_);
    archive_.Extract(index, sink);
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    redefined_.MarkUnreadable("a damaged entry",
                              NameInLine(source) + ": unreadable (" + error.reason() + ")");
    return std::nullopt;
  }
  return text;
}

std::optional<std::size_t> ArchivePatches::LastNamed(std::string_view name) {
  const std::span<const ArchiveEntry> entries = archive_.Entries();
  if (by_name_.empty()) {
    // Sorted once, at the first include, so that each is found in a few steps.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].is_directory) by_name_.push_back(i);
    }
    std::sort(by_name_.begin(), by_name_.end(), [&](std::size_t a, std::size_t b) {
      if (NameBefore(entries[a].name, entries[b].name)) return true;
      return !NameBefore(entries[b].name, entries[a].name) && a < b;
    });
  }
  // The first past every entry of the name; the one before it is the last.
  const auto past = std::upper_bound(
      by_name_.begin(), by_name_.end(), name,
      [&](std::string_view key, std::size_t i) { return NameBefore(key, entries[i].name); });
  if (past == by_name_.begin() || !SameWord(entries[*std::prev(past)].name, name))
    return std::nullopt;
  return *std::prev(past);
}

void ArchivePatches::ReadRootEntry(std::size_t index) {
  const ArchiveEntry& entry = archive_.Entries()[index];
  const std::optional<std::string_view> stem = zip_.LumpName(index);
  const std::optional<PatchLump> kind = stem ? PatchLumpOfName(*stem) : std::nullopt;
  if (!kind) return;
  if (entry.size > kMaxPatchSize) return MarkPatchTooLarge(entry.name, entry.size, redefined_);
  if (!reading_.Take(Piece(index), WayOf(*kind), entry.size)) return;
  // Engines look a name up last to first.
  const IncludeResolver resolve = [this](std::string_view name) -> std::optional<IncludedPiece> {
    const std::optional<std::size_t> found = LastNamed(name);
    if (!found) return std::nullopt;
    return IncludedPiece{Piece(*found), archive_.Entries()[*found].size,
                         [this, i = *found, name] { return EntryText(i, name); }};
  };
  ReadPatch(reading_, entry.name, [&] {
    if (const std::optional<std::string> text = EntryText(index, entry.name)) {
      ReadPatchLump(*kind, *text, entry.name, resolve, reading_);
    }
  });
}

void ArchivePatches::ReadWadEntry(std::size_t index, FileStore& store) {
  const ArchiveEntry& entry = archive_.Entries()[index];
  if (entry.size > kMaxWadSize) return;
  // An entry that shares its stored data with one read already holds the
  // same lumps: its walk takes it out for itself.
  if (entry.data_offset >= 0 && !wads_read_.insert(entry.data_offset).second) return;
  std::unique_ptr<RandomAccessFile> scratch = store.CreateScratch();
  try {
    archive_.Extract(index, *scratch);
    OpenedWad wad(*scratch, entry.name);
    ReadWadPatches(wad.directory, 1 + static_cast<std::int64_t>(index), reading_);
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    return;
  }
  // Each file held is a descriptor open until the walk: past a few, the
  // walk takes its entry out again rather than meet the process's limit.
  if (held_ < kMaxHeldExtracted) {
    extracted_[index] = std::move(scratch);
    ++held_;
  }
}

}  // namespace morvane
