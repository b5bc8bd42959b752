#include "ui/logic/button_command.h"

#include "wad/wad_map_update.h"

namespace morvane {

void RunButtonCommand(RandomSource& random, FileChooser& chooser, const FileOpener& open,
                      const std::function<CategorySwitches()>& switches) {
  random.SeedRandom();
  const std::optional<std::string> path = chooser.ChooseWadFile();
  if (!path) return;
  const std::unique_ptr<RandomAccessFile> file = open(*path);
  WalkOptions options;
  options.switches = switches();
  UpdateWadMaps(*file, options, random);
}

}  // namespace morvane
