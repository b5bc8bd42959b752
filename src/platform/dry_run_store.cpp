#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "platform/file_store.h"
#include "platform/temporary_scratch.h"
#include "platform/wad_file.h"

namespace morvane {
namespace {

// What the scratch files of one dry run may hold in memory, all together,
// where the temporary folder takes none: as much as a file's patches may
// come to, room for the WAD entries an archive keeps taken out for its
// patches and the one being walked, each as large as maps usually are.
constexpr std::int64_t kMemoryRoom = std::int64_t{64} << 20;

struct Room {
  std::int64_t left = kMemoryRoom;
};

// A scratch file in memory that takes what is written only while the room
// lasts, and gives it back when destroyed.
class MemoryScratch : public RandomAccessFile {
 public:
  MemoryScratch(std::shared_ptr<Room> room, std::string path, std::string no_room)
      : room_(std::move(room)),
        file_({}, std::move(path), MemoryFile::Growth::kGrows),
        no_room_(std::move(no_room)) {}
  ~MemoryScratch() override { room_->left += file_.Size(); }

  const std::string& Path() const override { return file_.Path(); }
  std::int64_t Size() const override { return file_.Size(); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    return file_.ReadAt(offset, out);
  }
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    const std::int64_t end = offset + static_cast<std::int64_t>(data.size());
    const std::int64_t grows = std::max<std::int64_t>(0, end - file_.Size());
    if (offset < 0 || grows > room_->left) {
      throw FileError(FileError::Kind::kRead, file_.Path(), no_room_);
    }
    file_.WriteAt(offset, data);
    room_->left -= grows;
  }

 private:
  std::shared_ptr<Room> room_;
  MemoryFile file_;
  std::string no_room_;
};

class DryRunStore : public FileStore {
 public:
  explicit DryRunStore(std::string target) : target_(std::move(target)) {}

  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    throw std::logic_error("a dry run makes no new file");
  }

  std::unique_ptr<RandomAccessFile> CreateScratch() override {
    std::string folder, why;
    if (auto file = CreateTemporaryScratch(target_, folder, why)) return file;
    return std::make_unique<MemoryScratch>(room_, target_,
                                           "Found no scratch room: no file can be made in \"" +
                                               folder + "\" (" + why + "), and no more than " +
                                               std::to_string(kMemoryRoom >> 20) +
                                               " MiB of scratch work is held in memory");
  }

 private:
  std::string target_;
  std::shared_ptr<Room> room_ = std::make_shared<Room>();
};

}  // namespace

std::unique_ptr<FileStore> MakeDryRunStore(const std::string& target) {
  return std::make_unique<DryRunStore>(FullPath(target));
}

}  // namespace morvane
