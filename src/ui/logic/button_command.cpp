#include "ui/logic/button_command.h"

#include "io/file_error.h"
#include "pipeline/shuffle_file.h"

namespace morvane {
std::string RunButtonCommand(RandomSource& random, FileChooser& chooser, const FileAccess& access,
                             const std::function<CategorySwitches()>& switches) {
  random.SeedRandom();
  const std::optional<std::string> path = chooser.ChooseWadFile();
  if (!path) return "";
  std::unique_ptr<RandomAccessFile> file = access.open(*path);
  Run::Setup setup;
  setup.options.switches = switches();
  Run run(file->Path(), random, std::move(setup));
  // Made at once: making one does no more than resolve the path.
  const std::unique_ptr<FileStore> store = access.store ? access.store(file->Path()) : nullptr;
  if (store) run.UseStore(*store);
  // The window shows no report: a file it could do nothing with is an error
  // the user sees (NothingCouldBeRead), not a silence that reads as success.
  const std::string kept = KeptForAnUnreadablePatch(ShuffleFile(file, run, access.open_archive));
  return kept.empty() ? "" : "Nothing changed in " + Quoted(run.path()) + ": " + kept;
}

}  // namespace morvane
