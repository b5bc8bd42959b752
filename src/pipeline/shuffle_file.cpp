#include "pipeline/shuffle_file.h"

#include <cctype>
#include <new>
#include <string>
#include <utility>

#include "archive/archive_signature.h"
#include "io/file_error.h"
#include "pipeline/archive_walk.h"
#include "pipeline/wad_file_walk.h"
#include "wad/wad_directory.h"

namespace morvane {

namespace {

std::string NothingReadReason(const FileTotals& totals) {
  std::string reason = NoMapCouldBeRead(totals);
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(reason[0]));
  if (!totals.first_unreadable.empty()) reason += " (" + totals.first_unreadable + ")";
  return reason;
}

}  // namespace

FileUpdateResult WalkFile(RandomAccessFile& file, Run& run, const ArchiveOpener& open_archive) {
  FileUpdateResult result;
  if (LooksLikeZipArchive(file)) {
    result = WalkArchive(file, run, open_archive);
  } else if (!LooksLikeWadFile(file)) {
    throw FileError::Damaged(FileFormat::kNone, file.Path(),
                             "is neither a WAD file nor a ZIP archive");
  } else {
    WalkResult walked = WalkWadFile(file, run);
    result.summary = walked.summary;
    result.replacement = std::move(walked.replacement);
  }
  // The first map that could not be read is kept, for an error that says why.
  if (result.first_unreadable.empty()) result.first_unreadable = run.first_damaged_map();
  if (!run.options().exact && run.redefined().unreadable()) {
    result.unreadable_patch = run.redefined().first_unreadable();
  }
  return result;
}

std::string NoMapCouldBeRead(const FileTotals& result) {
  const WalkSummary& summary = result.summary;
  const std::int64_t entries = result.unreadable_entries;
  if (summary.maps > summary.damaged_maps || summary.damaged_maps + entries == 0) return "";
  const std::string of_entries = " of its " + std::to_string(result.wad_entries) + " WAD entries";
  if (entries == result.wad_entries && entries > 0) {
    return entries == 1 ? "its one WAD entry could not be read"
                        : "none" + of_entries + " could be read";
  }
  if (entries == 0) {
    return summary.maps == 1
               ? "its one map could not be read"
               : "none of its " + std::to_string(summary.maps) + " maps could be read";
  }
  const std::string unread = std::to_string(entries) + of_entries + " could not be read";
  if (summary.maps == 0) return unread + ", and the rest hold no maps";
  return unread + (summary.maps == 1
                       ? ", nor the one map in the rest"
                       : ", nor any of the " + std::to_string(summary.maps) + " maps in the rest");
}

std::string KeptForAnUnreadablePatch(const FileTotals& totals) {
  const WalkSummary& summary = totals.summary;
  // Maps left alone, as damaged or another game's, would not have changed.
  const bool shuffled_maps = summary.maps > summary.damaged_maps + summary.other_game_maps;
  if (!totals.unreadable_patch || summary.changed > 0 || !shuffled_maps) return "";
  return totals.unreadable_patch->Kept();
}

NothingCouldBeRead::NothingCouldBeRead(const std::string& path, FileTotals totals)
    : FileError(FileError::Kind::kRead, path, NothingReadReason(totals)),
      totals_(std::move(totals)) {}

FileTotals ShuffleFile(std::unique_ptr<RandomAccessFile>& file, Run& run,
                       const ArchiveOpener& open_archive) {
  FileUpdateResult result;
  try {
    result = WalkFile(*file, run, open_archive);
  } catch (const std::bad_alloc&) {
    // Said in words; where the core knows what it was reading (a patch), its
    // own error names it.
    throw FileError(FileError::Kind::kOutOfMemory, file->Path(), "");
  }
  FileTotals& totals = result;
  // A file it could do nothing with is an error the user sees, not a
  // silence that reads as success.
  if (!NoMapCouldBeRead(totals).empty()) throw NothingCouldBeRead(file->Path(), totals);
  if (!result.replacement) return totals;
  run.progress().StartCommit();
  run.CheckStop();
  // Renamed over the original while it is still held, where the system
  // allows; a new file of its own name holds nothing.
  std::unique_ptr<RandomAccessFile> held;
  if (run.destination() == Destination::kInPlace) held = std::move(file);
  result.replacement->Commit(held);
  totals.rebuilt = true;
  return totals;
}

}  // namespace morvane
