#include "mapfile/map_file_update.h"

#include <optional>

#include "archive/archive_signature.h"
#include "mapfile/archive_walk.h"

namespace morvane {

FileUpdateResult UpdateMapFile(RandomAccessFile& file, const WalkOptions& options,
                               RandomSource& random, const WalkEvents& events,
                               const FileUpdateContext& context) {
  std::optional<RunProgress> own_progress;
  RunProgress& progress = context.progress ? *context.progress : own_progress.emplace(file.Path());
  if (LooksLikeZipArchive(file)) {
    return UpdateArchive(file, options, random, events, context, progress);
  }
  WalkContext walk;
  walk.store = context.store;
  walk.in_place = context.in_place;
  walk.progress = &progress;
  walk.redefined = context.redefined;
  FileUpdateResult result;
  static_cast<WalkResult&>(result) = WadMapUpdate(file, options, random, events, walk).Run();
  return result;
}

}  // namespace morvane
