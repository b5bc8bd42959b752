#include "ui/logic/button_command.h"

#include <new>

#include "io/file_error.h"
#include "pipeline/map_file_update.h"

namespace morvane {
void RunButtonCommand(RandomSource& random, FileChooser& chooser, const FileAccess& access,
                      const std::function<CategorySwitches()>& switches) {
  random.SeedRandom();
  const std::optional<std::string> path = chooser.ChooseWadFile();
  if (!path) return;
  std::unique_ptr<RandomAccessFile> file = access.open(*path);
  Run::Setup setup;
  setup.options.switches = switches();
  Run run(file->Path(), random, std::move(setup));
  // Made at once: making one does no more than resolve the path.
  const std::unique_ptr<FileStore> store = access.store ? access.store(file->Path()) : nullptr;
  if (store) run.UseStore(*store);
  FileUpdateResult result;
  try {
    result = UpdateMapFile(*file, run, access.open_archive);
  } catch (const std::bad_alloc&) {
    // Said in words; where the core knows what it was reading (a patch), its
    // own error names it.
    throw FileError(FileError::Kind::kOutOfMemory, file->Path(), "");
  }
  // The window shows no report: a file it could do nothing with is an error
  // the user sees, not a silence that reads as success.
  if (!NoMapCouldBeRead(result).empty()) throw NoMapCouldBeReadError(file->Path(), result);
  // Renamed over the original while it is still held, where the system allows.
  if (result.replacement) result.replacement->Commit(file);
}

}  // namespace morvane
