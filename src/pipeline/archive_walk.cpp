#include "pipeline/archive_walk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_container.h"
#include "inputs/umapinfo_input.h"
#include "io/file_copy.h"
#include "io/file_error.h"
#include "io/file_slice.h"
#include "mods/patch_lumps.h"
#include "pipeline/archive_patches.h"
#include "pipeline/wad_file_walk.h"
#include "text/ascii_words.h"
#include "text/lump_names.h"
#include "wad/wad_format.h"

namespace morvane {
namespace {

// Replaced entries whose data stays in the files it was walked in.
constexpr int kMaxEntriesInTheirOwnFiles = 8;

// A replacement that is only a scratch file: an entry's rebuilt WAD, which
// goes back into the archive rather than taking a name.
class ScratchReplacement : public ReplacementFile {
 public:
  explicit ScratchReplacement(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {}
  const std::string& Path() const override { return file_->Path(); }
  std::int64_t Size() const override { return file_->Size(); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    return file_->ReadAt(offset, out);
  }
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    file_->WriteAt(offset, data);
  }
  void Flush() override {}
  void Commit(std::unique_ptr<RandomAccessFile>&) override {}

 private:
  std::unique_ptr<RandomAccessFile> file_;
};

class EntryStore : public FileStore {
 public:
  explicit EntryStore(FileStore& outer) : outer_(outer) {}
  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    return std::make_unique<ScratchReplacement>(outer_.CreateScratch());
  }
  std::unique_ptr<RandomAccessFile> CreateScratch() override { return outer_.CreateScratch(); }

 private:
  FileStore& outer_;
};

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

FileUpdateResult UpdateArchive(RandomAccessFile& file, Run& run,
                               const ArchiveOpener& open_archive) {
  const WalkOptions& options = run.options();
  RunProgress& progress = run.progress();
  if (!open_archive) {
    // Nothing is wrong with the file: this caller reads no archives.
    throw FileError(FileError::Kind::kOpen, file.Path(),
                    "It is a ZIP archive, and archives cannot be read here");
  }
  FileStore* const store = run.store();
  if (store == nullptr) {
    throw FileError(FileError::Kind::kWrite, file.Path(), "No place was given for scratch files");
  }
  auto note = [&run](const std::string& entry, const std::string& text) {
    run.TellNote(entry, text);
  };
  std::unique_ptr<Archive> archive = open_archive(file);
  ZipContainer zip(file, *archive);
  const std::span<const ArchiveEntry> entries = archive->Entries();

  const std::optional<Umapinfo> umapinfo = LoadUmapinfo(zip, note);

  // An archive's patches hold for all its maps: they are read before the
  // first one is walked. The plain lists take no notice of them.
  std::optional<ArchivePatches> patches;
  if (!options.exact) {
    patches.emplace(zip, *store, run.redefined(), progress);
    TellRedefinitions(run.redefined(), [&](const std::string& text) { note("", text); });
  }

  FileUpdateResult result;
  result.archive = true;
  EntryStore entry_store(*store);
  // The replaced entries' data must last until the archive is written. The
  // first few stay in their own files; the rest are copied back to back into
  // one, so an archive of thousands of maps holds a few descriptors only.
  std::vector<std::unique_ptr<RandomAccessFile>> kept;
  std::unique_ptr<RandomAccessFile> spool;
  std::int64_t spool_size = 0;
  std::vector<std::unique_ptr<FileSlice>> spooled;  // views of spool: declared after it
  int kept_entries = 0;
  bool replaced = false;
  // Walks the WAD of entry `i`; a copy that cannot be read is noted and
  // left as it is stored.
  auto walk_entry = [&](std::size_t i) {
    const ArchiveEntry& entry = entries[i];
    auto unreadable = [&](const std::string& text, const std::string& reason) {
      note(entry.name, text);
      if (result.unreadable_entries++ == 0) result.first_unreadable = entry.name + ": " + reason;
    };
    if (entry.size > kMaxWadSize) {
      return unreadable("is larger than 2 GiB, more than a WAD file can address; left alone",
                        "it is larger than 2 GiB");
    }
    // Taken out already where the patches were read.
    std::unique_ptr<RandomAccessFile> scratch = patches ? patches->TakeExtracted(i) : nullptr;
    const bool extracted = scratch != nullptr;
    if (!extracted) scratch = store->CreateScratch();
    WalkResult walked;
    try {
      if (!extracted) archive->Extract(i, *scratch);
      WadFacts facts;
      facts.entry = entry.name;
      facts.first_map_name = zip.MapNameOf(i);
      facts.umapinfo = umapinfo ? &*umapinfo : nullptr;
      walked = WalkWadEntry(*scratch, run, facts, entry_store);
    } catch (const FileError& error) {
      if (error.kind() != FileError::Kind::kDamaged) throw;
      // The archive's own errors name the entry, which the note names first.
      if (error.format() == FileFormat::kArchive) {
        return unreadable("could not be read, left alone: " + error.reason(), error.reason());
      }
      if (error.format() == FileFormat::kNone) {
        return unreadable(error.reason() + ", left alone", "it " + error.reason());
      }
      return unreadable("is damaged, left alone: " + error.reason(), error.reason());
    }
    result.summary.Add(walked.summary);
    if (options.dry_run || walked.summary.changed == 0) return;
    replaced = true;
    std::unique_ptr<RandomAccessFile> data =
        walked.replacement ? std::move(walked.replacement) : std::move(scratch);
    if (kept_entries < kMaxEntriesInTheirOwnFiles) {
      ++kept_entries;
      archive->Replace(i, *data);
      kept.push_back(std::move(data));
      kept.push_back(std::move(scratch));
      return;
    }
    if (!spool) spool = store->CreateScratch();
    const std::int64_t size = data->Size();
    CopyRange(*data, 0, size, *spool, spool_size, [&progress] { progress.CheckStop(); });
    spooled.push_back(std::make_unique<FileSlice>(*spool, spool_size, size));
    spool_size += size;
    archive->Replace(i, *spooled.back());
  };
  const auto shared_names = SharedWadNames(zip);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& entry = entries[i];
    if (!zip.IsWadEntry(i)) continue;
    ++result.wad_entries;
    progress.CheckStop();
    walk_entry(i);
    // Said below the last copy's lines, once they are all walked.
    const auto shared = shared_names.find(entry.name);
    if (shared != shared_names.end() && shared->second.back() == i) {
      const bool two = shared->second.size() == 2;
      note(entry.name, "is in the archive " + Occurrences(shared->second) +
                           ", walked in that order; engines load the " + (two ? "later" : "last") +
                           ", entry " + std::to_string(i + 1));
    }
  }

  if (options.dry_run) return result;
  if (replaced) {
    std::unique_ptr<ReplacementFile> rebuilt = store->CreateReplacement();
    // The stop is raised from the progress, through the archive's writing.
    archive->WriteTo(*rebuilt, [&progress] {
      progress.CheckStop();
      return false;
    });
    rebuilt->Flush();
    result.replacement = std::move(rebuilt);
  } else if (run.destination() == Destination::kNewFile) {
    std::unique_ptr<ReplacementFile> copy = store->CreateReplacement();
    CopyRange(file, 0, file.Size(), *copy, 0, [&progress] { progress.CheckStop(); });
    copy->Flush();
    result.replacement = std::move(copy);
  }
  return result;
}

}  // namespace morvane
