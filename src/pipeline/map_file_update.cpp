/*
 * Tells a file's kind by its content, sends it to the archive or the WAD walk, and words a result
 * in which no map could be read. NoMapCouldBeRead turns the counts of that result into a phrase,
 * and NoMapCouldBeReadError joins the phrase and the first reason into an error.
 */
#include "pipeline/map_file_update.h"

#include <cctype>
#include <optional>
#include <string>

#include "archive/archive_signature.h"
#include "io/file_error.h"
#include "pipeline/archive_walk.h"
#include "pipeline/wad_file_walk.h"
#include "wad/wad_directory.h"

namespace morvane {

FileUpdateResult UpdateMapFile(RandomAccessFile& file, Run& run,
                               const ArchiveOpener& open_archive) {
  FileUpdateResult result;
  if (LooksLikeZipArchive(file)) {
    result = UpdateArchive(file, run, open_archive);
  } else if (!LooksLikeWadFile(file)) {
    throw FileError::Damaged(FileFormat::kNone, file.Path(),
                             "is neither a WAD file nor a ZIP archive");
  } else {
    // Only the WalkResult part is assigned, so a WAD keeps zero entry counts and is worded by its
    // maps alone.
    static_cast<WalkResult&>(result) = WalkWadFile(file, run);
  }
  // The first map that could not be read is kept, for an error that says why.
  if (result.first_unreadable.empty()) result.first_unreadable = run.first_damaged_map();
  return result;
}

std::string NoMapCouldBeRead(const FileUpdateResult& result) {
  const WalkSummary& summary = result.summary;
  const std::int64_t entries = result.unreadable_entries;
  // One map that was read, or no failure at all, gives the empty string.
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
  // With 2 of 5 entries unreadable and 3 damaged maps: "2 of its 5 WAD entries could not be read,
  // nor any of the 3 maps in the rest".
  const std::string unread = std::to_string(entries) + of_entries + " could not be read";
  if (summary.maps == 0) return unread + ", and the rest hold no maps";
  return unread + (summary.maps == 1
                       ? ", nor the one map in the rest"
                       : ", nor any of the " + std::to_string(summary.maps) + " maps in the rest");
}

FileError NoMapCouldBeReadError(const std::string& path, const FileUpdateResult& result) {
  std::string reason = NoMapCouldBeRead(result);
  // A phrase that starts with a count passes through toupper unchanged.
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(reason[0]));
  if (!result.first_unreadable.empty()) reason += " (" + result.first_unreadable + ")";
  return FileError(FileError::Kind::kRead, path, reason);
}

}  // namespace morvane
