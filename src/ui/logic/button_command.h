#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "random/random_source.h"
#include "things/categories.h"

namespace morvane {

// Asks the user for one existing WAD file; nullopt when the user cancels.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual std::optional<std::string> ChooseWadFile() = 0;
};

using FileOpener = std::function<std::unique_ptr<RandomAccessFile>(const std::string& path)>;
using FileStoreMaker = std::function<std::unique_ptr<FileStore>(const std::string& full_path)>;

// How a command reaches files: the platform's in the programs, stand-ins in
// tests.
struct FileAccess {
  FileOpener open;  // exclusive, for reading and writing
  // Files built beside the chosen one, which replace it: for a WAD whose
  // TEXTMAP changed and for archives.
  FileStoreMaker store = {};
  ArchiveOpener open_archive = {};  // empty: archives cannot be read
};

// What a click on the window's button does, whatever draws the window: seed
// the random source (also when the user then cancels), ask for the file, and
// shuffle it with the switches as they stand, under the playable rules. A WAD
// is rewritten in place, or rebuilt beside itself and renamed over the
// original where a TEXTMAP changed; an archive is rebuilt. Errors leave as
// FileError, and so does a file that holds maps or WAD entries none of which
// could be read (NothingCouldBeRead). On success it returns "", but where a
// patch that could not be read kept every listed type, so that nothing
// changed: then the line that says so, for the window's error display, as a
// file left as it was would otherwise read as shuffled.
std::string RunButtonCommand(RandomSource& random, FileChooser& chooser, const FileAccess& access,
                             const std::function<CategorySwitches()>& switches);

}  // namespace morvane
