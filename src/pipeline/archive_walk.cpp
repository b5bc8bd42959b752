#include "pipeline/archive_walk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_container.h"
#include "inputs/patch_reading.h"
#include "inputs/umapinfo_input.h"
#include "io/file_copy.h"
#include "io/file_error.h"
#include "mods/patch_lumps.h"
#include "pipeline/wad_file_walk.h"
#include "wad/wad_format.h"

namespace morvane {
namespace {

// Rebuilt entries whose data stays in the files they were built in; the rest
// are copied into the spool, so an archive of thousands of maps holds a few
// descriptors only.
constexpr std::size_t kMaxEntriesInTheirOwnFiles = 8;

// The WAD directories kept from the reading of the patches for the walk; past
// this, an entry's directory is read again from the spool at its walk.
constexpr std::int64_t kMaxKeptDirectories = std::int64_t{16} << 20;

// As large as a scratch file of the spool grows, where it can: the largest
// WAD entry's size, which a file of its own for each would need.
std::int64_t SpoolFileSize(const ZipContainer& zip) {
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < zip.EntryCount(); ++i) {
    if (zip.IsWadEntry(i) && zip.Size(i) <= kMaxWadSize) largest = std::max(largest, zip.Size(i));
  }
  return largest;
}

// "twice (entries 2 and 5)", "3 times (entries 1, 4 and 6)": the places,
// from 1, in the central directory.
std::string Occurrences(const std::vector<std::size_t>& places) {
  std::string text = places.size() == 2 ? "twice" : std::to_string(places.size()) + " times";
  text += " (entries ";
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
    text += std::to_string(places[i] + 1);
  }
  return text + ")";
}

// For each WAD entry whose name another WAD entry shares, the places of all
// of them; engines load the last. Other shared names are copied as stored
// and need no word.
std::map<std::string, std::vector<std::size_t>> SharedWadNames(const ZipContainer& zip) {
  std::map<std::string, std::vector<std::size_t>> places;
  for (std::size_t i = 0; i < zip.EntryCount(); ++i) {
    if (zip.IsWadEntry(i)) places[zip.Entry(i).name].push_back(i);
  }
  std::erase_if(places, [](const auto& name) { return name.second.size() < 2; });
  return places;
}

}  // namespace

ArchiveWalk::ArchiveWalk(RandomAccessFile& file, std::unique_ptr<Archive> archive, Run& run)
    : file_(file),
      archive_(std::move(archive)),
      zip_(file, *archive_),
      run_(run),
      store_(*run.store()),
      entry_store_(store_),
      spool_(store_, SpoolFileSize(zip_)),
      taken_(zip_.EntryCount()) {
  if (run.destination() == Destination::kPwad && !run.options().dry_run) {
    pwad_ = std::make_unique<PwadBuilder>(
        store_, [this] { run_.CheckStop(); },
        [this](const std::string& entry, const std::string& text) { Note(entry, text); });
  }
}

ArchiveWalk::~ArchiveWalk() = default;

FileUpdateResult ArchiveWalk::Walk() {
  result_.archive = true;
  ReadInputs();
  WalkEntries();
  result_.replacement = Write();
  return std::move(result_);
}

void ArchiveWalk::ReadInputs() {
  umapinfo_ = LoadUmapinfo(
      zip_, [this](const std::string& entry, const std::string& text) { Note(entry, text); });
  // An archive's patches hold for all its maps: they are read before the
  // first one is walked. The plain lists take no notice of them.
  if (run_.options().exact) return;
  PatchReading reading(run_.redefined(), zip_.Path(), [this] { run_.CheckStop(); });
  for (std::size_t i = 0; i < zip_.EntryCount() && !reading.spent(); ++i) {
    run_.CheckStop();
    if (zip_.IsWadEntry(i)) {
      ReadWadPatches(i, reading);
    } else if (const std::optional<std::string_view> stem = zip_.LumpName(i)) {
      if (const std::optional<PatchLump> kind = PatchLumpOfName(*stem)) {
        reading.ReadPatchLump(zip_, i, *kind);
      }
    }
  }
  TellRedefinitions(run_.redefined(), [this](const std::string& text) { Note("", text); });
}

void ArchiveWalk::ReadWadPatches(std::size_t entry, PatchReading& reading) {
  const ArchiveEntry& it = zip_.Entry(entry);
  if (it.size > kMaxWadSize) return;
  // An entry that shares its stored data with one read already holds the
  // same lumps: it is taken out for its own walk.
  if (it.data_offset >= 0 && !wads_read_.insert(it.data_offset).second) return;
  if (!TakeOut(entry)) return;
  Taken& taken = taken_[entry];
  try {
    taken.wad = std::make_unique<OpenedWad>(*taken.data, it.name);
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    taken.damaged = error;
    return;
  }
  reading.ReadPatchLumps(taken.wad->directory);
  const std::int64_t directory = std::int64_t{taken.wad->directory.entry_count()} *
                                 static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  if (kept_directories_ + directory <= kMaxKeptDirectories) {
    kept_directories_ += directory;
  } else {
    taken.wad.reset();
  }
}

bool ArchiveWalk::TakeOut(std::size_t entry) {
  Taken& taken = taken_[entry];
  if (taken.data || taken.damaged) return !taken.damaged;
  taken.data = &spool_.Add(zip_.Entry(entry).size);
  try {
    archive_->Extract(entry, *taken.data);
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    taken.damaged = error;
    return false;
  }
  return true;
}

OpenedWad& ArchiveWalk::OpenedAt(std::size_t entry) {
  Taken& taken = taken_[entry];
  TakeOut(entry);
  if (taken.damaged) throw *taken.damaged;
  if (!taken.wad) taken.wad = std::make_unique<OpenedWad>(*taken.data, zip_.Entry(entry).name);
  return *taken.wad;
}

void ArchiveWalk::WalkEntries() {
  shared_names_ = SharedWadNames(zip_);
  for (std::size_t i = 0; i < zip_.EntryCount(); ++i) {
    if (!zip_.IsWadEntry(i)) continue;
    ++result_.wad_entries;
    run_.CheckStop();
    WalkEntry(i);
    TellSharedName(i);
  }
}

void ArchiveWalk::WalkEntry(std::size_t entry) {
  const ArchiveEntry& it = zip_.Entry(entry);
  if (it.size > kMaxWadSize) {
    return TellUnreadable(entry,
                          "is larger than 2 GiB, more than a WAD file can address; left alone",
                          "it is larger than 2 GiB");
  }
  WalkResult walked;
  try {
    WadFacts facts;
    facts.entry = it.name;
    facts.first_map_name = zip_.MapNameOf(entry);
    facts.umapinfo = umapinfo_ ? &*umapinfo_ : nullptr;
    walked = WalkWadEntry(OpenedAt(entry), run_, facts, entry_store_);
  } catch (const FileError& error) {
    if (error.kind() != FileError::Kind::kDamaged) throw;
    return TellError(entry, error);
  }
  taken_[entry].wad.reset();  // its directory is not read again
  result_.summary.Add(walked.summary);
  if (pwad_) {
    // Every entry's maps are told, changed or not, for the last of a name;
    // but an entry the engines do not see (another game's filter folder)
    // gives no map they play.
    if (!zip_.SeenName(entry)) return;
    return pwad_->Add(walked.replacement ? *walked.replacement : *taken_[entry].data, it.name,
                      walked.maps);
  }
  if (run_.options().dry_run || walked.summary.changed == 0) return;
  KeepReplaced(entry, walked);
}

void ArchiveWalk::TellUnreadable(std::size_t entry, const std::string& note,
                                 const std::string& reason) {
  const std::string& name = zip_.Entry(entry).name;
  Note(name, note);
  if (result_.unreadable_entries++ == 0) result_.first_unreadable = name + ": " + reason;
}

void ArchiveWalk::TellError(std::size_t entry, const FileError& error) {
  // The archive's own errors name the entry, which the note names first.
  const std::string& reason = error.reason();
  if (error.format() == FileFormat::kArchive) {
    return TellUnreadable(entry, "could not be read, left alone: " + reason, reason);
  }
  if (error.format() == FileFormat::kNone) {
    return TellUnreadable(entry, reason + ", left alone", "it " + reason);
  }
  TellUnreadable(entry, "is damaged, left alone: " + reason, reason);
}

void ArchiveWalk::KeepReplaced(std::size_t entry, WalkResult& walked) {
  replaced_ = true;
  // Rewritten where it lies, in its spool slice: handed over as it is.
  if (!walked.replacement) return archive_->Replace(entry, *taken_[entry].data);
  // A rebuilt WAD: the data must last until the archive is written.
  if (own_files_.size() < kMaxEntriesInTheirOwnFiles) {
    archive_->Replace(entry, *walked.replacement);
    own_files_.push_back(std::move(walked.replacement));
    return;
  }
  archive_->Replace(entry, spool_.AddCopy(*walked.replacement, [this] { run_.CheckStop(); }));
}

void ArchiveWalk::TellSharedName(std::size_t entry) {
  const std::string& name = zip_.Entry(entry).name;
  const auto shared = shared_names_.find(name);
  if (shared == shared_names_.end() || shared->second.back() != entry) return;
  const bool two = shared->second.size() == 2;
  Note(name, "is in the archive " + Occurrences(shared->second) +
                 ", walked in that order; engines load the " + (two ? "later" : "last") +
                 ", entry " + std::to_string(entry + 1));
}

std::unique_ptr<ReplacementFile> ArchiveWalk::Write() {
  if (run_.options().dry_run) return nullptr;
  if (pwad_) return pwad_->Finish(run_.pwad_record());
  if (replaced_) {
    std::unique_ptr<ReplacementFile> rebuilt = store_.CreateReplacement();
    // The stop is raised from the progress, through the archive's writing.
    archive_->WriteTo(*rebuilt, [this] {
      run_.CheckStop();
      return false;
    });
    rebuilt->Flush();
    return rebuilt;
  }
  if (run_.destination() != Destination::kNewFile) return nullptr;
  std::unique_ptr<ReplacementFile> copy = store_.CreateReplacement();
  CopyRange(file_, 0, file_.Size(), *copy, 0, [this] { run_.CheckStop(); });
  copy->Flush();
  return copy;
}

FileUpdateResult WalkArchive(RandomAccessFile& file, Run& run, const ArchiveOpener& open_archive) {
  if (!open_archive) {
    // Nothing is wrong with the file: this caller reads no archives.
    throw FileError(FileError::Kind::kOpen, file.Path(),
                    "It is a ZIP archive, and archives cannot be read here");
  }
  if (run.store() == nullptr) {
    throw FileError(FileError::Kind::kWrite, file.Path(), "No place was given for scratch files");
  }
  return ArchiveWalk(file, open_archive(file), run).Walk();
}

}  // namespace morvane
