#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "random/random_source.h"
#include "things/category_switches.h"
#include "wad/random_access_file.h"

namespace morvane {

// Asks the user for one existing WAD file; nullopt when the user cancels.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual std::optional<std::string> ChooseWadFile() = 0;
};

using FileOpener = std::function<std::unique_ptr<RandomAccessFile>(const std::string& path)>;

// What a click on the window's button does, whatever draws the window: seed
// the random source (also when the user then cancels), ask for the file, and
// rewrite it with the switches as they stand. Errors leave as WadError; on
// success nothing is reported.
void RunButtonCommand(RandomSource& random, FileChooser& chooser, const FileOpener& open,
                      const std::function<CategorySwitches()>& switches);

}  // namespace morvane
