#include "ui/logic/button_command.h"

#include "wad/map_file_update.h"

namespace morvane {
namespace {

// The platform's store, made only once a file has to be built.
class StoreWhenNeeded : public FileStore {
 public:
  StoreWhenNeeded(const FileStoreMaker& make, std::string path)
      : make_(make), path_(std::move(path)) {}
  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    return Store().CreateReplacement();
  }
  std::unique_ptr<RandomAccessFile> CreateScratch() override { return Store().CreateScratch(); }

 private:
  FileStore& Store() {
    if (!store_) {
      if (!make_) throw std::logic_error("no place for new files was given");
      store_ = make_(path_);
    }
    return *store_;
  }
  const FileStoreMaker& make_;
  std::string path_;
  std::unique_ptr<FileStore> store_;
};

}  // namespace

void RunButtonCommand(RandomSource& random, FileChooser& chooser, const FileAccess& access,
                      const std::function<CategorySwitches()>& switches) {
  random.SeedRandom();
  const std::optional<std::string> path = chooser.ChooseWadFile();
  if (!path) return;
  std::unique_ptr<RandomAccessFile> file = access.open(*path);
  WalkOptions options;
  options.switches = switches();
  StoreWhenNeeded store(access.store, file->Path());
  FileUpdateContext context;
  context.store = &store;
  context.open_archive = access.open_archive;
  FileUpdateResult result = UpdateMapFile(*file, options, random, {}, context);
  // Renamed over the original while it is still held, where the system allows.
  if (result.replacement) result.replacement->Commit(file);
}

}  // namespace morvane
