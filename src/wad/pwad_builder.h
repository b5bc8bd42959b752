#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/random_access_file.h"
#include "io/replacement_file.h"
#include "wad/wad_format.h"
#include "wad/wad_walk.h"

namespace morvane {

struct OpenedWad;

// The name of the text lump that records the run in a PWAD of changed maps.
inline constexpr std::string_view kRecordLumpName = "MORVANE";

// The maps a run changed, gathered from every WAD it walked into one new
// PWAD (--pwad): each map whole, its marker and every lump of it in order,
// copied in blocks from the WAD as its walk left it, so its THINGS or
// TEXTMAP holds what an in-place run writes and every other lump what the
// source holds.
//
// Engines take the last map of a name, so where several maps walked share a
// name only the last one counts: it goes in if it changed, and the others
// never do, since an earlier one would stand over the map the engine plays.
class PwadBuilder {
 public:
  // The lumps wait in a scratch file of `store` until the PWAD, its
  // replacement, is written; `check_stop` runs between blocks, and `note`
  // tells of a map that cannot go in.
  PwadBuilder(FileStore& store, std::function<void()> check_stop,
              std::function<void(const std::string& entry, const std::string& note)> note);
  ~PwadBuilder();

  // The maps of `wad`, a WAD as its walk left it, as the walk told of them
  // (`maps`, in directory order); `where` names the archive entry that holds
  // it, or is "". Throws FileError where the WAD is not as the walk left it.
  void Add(RandomAccessFile& wad, const std::string& where, const std::vector<WalkedMap>& maps);

  // The maps that go in, in the order walked, after the lump MORVANE that
  // holds `record`: written, flushed and ready to take the target's name.
  // Null where no map goes in, and nothing is made.
  std::unique_ptr<ReplacementFile> Finish(std::string_view record);

 private:
  struct Lump {
    std::array<char, kLumpNameSize> name{};
    std::int64_t offset = 0;  // in the scratch file
    std::int32_t size = 0;
  };
  struct Gathered {
    std::size_t walked = 0;  // its place among every map walked
    std::string marker;
    std::size_t first_lump = 0;
    std::size_t lump_count = 0;
  };

  void AddMap(RandomAccessFile& wad, const OpenedWad& opened, std::size_t n,
              const std::string& marker);
  void Copy(RandomAccessFile& from, std::int64_t offset, std::int32_t size,
            std::array<char, kLumpNameSize> name);

  FileStore& store_;
  std::function<void()> check_stop_;
  std::function<void(const std::string&, const std::string&)> note_;
  std::unique_ptr<RandomAccessFile> scratch_;
  std::int64_t scratch_size_ = 0;
  std::vector<Lump> lumps_;
  std::vector<Gathered> maps_;
  std::map<std::string, std::size_t> last_of_name_;  // the place of the last map of each name
  std::size_t walked_ = 0;
};

}  // namespace morvane
