#include "mapfile/archive_patches.h"

#include <optional>
#include <string>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "mapfile/archive_entry_names.h"
#include "things/patch_lumps.h"
#include "things/text_words.h"
#include "wad/wad_directory.h"
#include "wad/wad_format.h"
#include "wad/wad_patches.h"

namespace morvane {

ArchivePatches::ArchivePatches(Archive& archive, const std::string& path, FileStore& store,
                               const RedefinedTypes* given, const RunProgress& progress)
    : archive_(archive), archive_path_(path), extracted_(archive.Entries().size()) {
  if (given) redefined_ = *given;
  const std::span<const ArchiveEntry> entries = archive.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    progress.CheckStop();
    if (IsWadEntry(entries[i])) {
      ReadWadEntry(i, store);
    } else {
      ReadRootEntry(i);
    }
  }
}

std::unique_ptr<RandomAccessFile> ArchivePatches::TakeExtracted(std::size_t index) {
  return std::move(extracted_[index]);
}

std::optional<std::string> ArchivePatches::EntryText(std::size_t index, std::string_view source) {
  const ArchiveEntry& entry = archive_.Entries()[index];
  if (entry.size > kMaxPatchSize) {
    MarkPatchTooLarge(source, entry.size, redefined_);
    return std::nullopt;
  }
  MemoryFile text({}, entry.name, MemoryFile::Growth::kGrows);
  try {
    archive_.Extract(index, text);
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    redefined_.MarkUnreadable(std::string(source) + ": unreadable (" +
                              WithoutEntryName(error.reason(), entry.name) + ")");
    return std::nullopt;
  }
  const std::vector<std::byte>& bytes = text.bytes();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void ArchivePatches::ReadRootEntry(std::size_t index) {
  const ArchiveEntry& entry = archive_.Entries()[index];
  const std::optional<std::string_view> stem = RootStem(entry);
  const std::optional<PatchLump> kind = stem ? PatchLumpOfName(*stem) : std::nullopt;
  if (!kind) return;
  const std::optional<std::string> text = EntryText(index, entry.name);
  if (!text) return;
  // Engines look a name up last to first.
  const IncludeResolver resolve = [this](std::string_view name) -> std::optional<std::string> {
    const std::span<const ArchiveEntry> entries = archive_.Entries();
    for (std::size_t i = entries.size(); i-- > 0;) {
      if (entries[i].is_directory || !SameWord(entries[i].name, name)) continue;
      if (!include_budget_.Take(entries[i].size, archive_path_, redefined_)) return std::string();
      return EntryText(i, name).value_or(std::string());
    }
    return std::nullopt;
  };
  ReadPatchLump(*kind, *text, entry.name, resolve, redefined_);
}

void ArchivePatches::ReadWadEntry(std::size_t index, FileStore& store) {
  const ArchiveEntry& entry = archive_.Entries()[index];
  if (entry.size > kMaxWadSize) return;
  std::unique_ptr<RandomAccessFile> scratch = store.CreateScratch();
  try {
    archive_.Extract(index, *scratch);
    const WadDirectory directory(*scratch);
    ReadWadPatches(*scratch, directory, entry.name, redefined_);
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
