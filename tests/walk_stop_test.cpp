// Stopping the walk on request: between maps and between the blocks of a map.

#include <gtest/gtest.h>

#include <vector>

#include "io/byte_block.h"
#include "io/memory_file.h"
#include "support/wad_builder.h"
#include "wad/wad_map_update.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::DoomThingsOfTypes;

constexpr std::size_t kRecordsPerBlock = kBlockSize / 10;

std::vector<std::uint16_t> Monsters(std::size_t count) {
  const std::uint16_t kinds[] = {3004, 9, 3001, 3002, 65};
  std::vector<std::uint16_t> types;
  for (std::size_t i = 0; i < count; ++i) types.push_back(kinds[i % std::size(kinds)]);
  return types;
}

// Three maps; the second spans four blocks, so its walk is asked three times
// between blocks.
struct ThreeMaps {
  ThreeMaps() {
    builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(Monsters(3)));
    builder.Add("MAP02").AddDoomThings("THINGS",
                                       DoomThingsOfTypes(Monsters(3 * kRecordsPerBlock + 100)));
    builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes(Monsters(5)));
    builder.Add("ENDOOM", Bytes(8));
    original = builder.Build();
    MemoryFile file(original);
    RandomSource random;
    random.RandomState = kSeed;
    UpdateWadMaps(file, {}, random);
    rewritten = file.bytes();
  }
  // The original with its first `fields` type fields as a whole walk leaves them.
  Bytes RewrittenUpTo(std::size_t fields) const {
    Bytes bytes = original;
    for (std::size_t at : builder.type_fields()) {
      if (fields-- == 0) break;
      bytes[at] = rewritten[at];
      bytes[at + 1] = rewritten[at + 1];
    }
    return bytes;
  }
  static constexpr std::uint32_t kSeed = 41;
  testing::WadBuilder builder;
  Bytes original, rewritten;
};

struct StopCase {
  int stop_at_ask;  // the walk's ask, counted from 1, that answers true
  std::int64_t maps_done;
  std::size_t fields_done;
};

TEST(WalkStop, EndsAtTheAskThatSaysStopWithEveryBlockWrittenWhole) {
  const ThreeMaps maps;
  // Asks: 1 before MAP01, 2 before MAP02, 3 to 5 between MAP02's blocks, 6
  // before MAP03.
  const std::vector<StopCase> cases = {
      {1, 0, 0},
      {2, 1, 3},
      {3, 1, 3 + kRecordsPerBlock},
      {5, 1, 3 + 3 * kRecordsPerBlock},
      {6, 2, 3 + 3 * kRecordsPerBlock + 100},
  };
  for (const StopCase& c : cases) {
    MemoryFile file(maps.original, "stopped.wad");
    RandomSource random;
    random.RandomState = ThreeMaps::kSeed;
    int asked = 0;
    RunProgress progress(file.Path(), [&] { return ++asked == c.stop_at_ask; });
    WalkContext context;
    context.progress = &progress;
    try {
      WadMapUpdate(file, {}, random, {}, context).Run();
      ADD_FAILURE() << "ask " << c.stop_at_ask << ": the walk did not stop";
    } catch (const WalkInterrupted& stopped) {
      EXPECT_EQ(stopped.kind(), FileError::Kind::kInterrupted);
      EXPECT_EQ(stopped.path(), "stopped.wad");
      EXPECT_EQ(stopped.maps_rewritten(), c.maps_done) << "ask " << c.stop_at_ask;
      EXPECT_EQ(stopped.maps_in_file(), 3) << "ask " << c.stop_at_ask;
    }
    EXPECT_EQ(asked, c.stop_at_ask);
    EXPECT_TRUE(file.bytes() == maps.RewrittenUpTo(c.fields_done)) << "ask " << c.stop_at_ask;
  }
}

TEST(WalkStop, AStopThatNeverSaysStopChangesNothing) {
  const ThreeMaps maps;
  MemoryFile file(maps.original);
  RandomSource random;
  random.RandomState = ThreeMaps::kSeed;
  int asked = 0;
  RunProgress progress(file.Path(), [&] { return ++asked, false; });
  WalkContext context;
  context.progress = &progress;
  EXPECT_EQ(WadMapUpdate(file, {}, random, {}, context).Run().summary.maps, 3);
  EXPECT_EQ(asked, 6);
  EXPECT_TRUE(file.bytes() == maps.rewritten);
}

}  // namespace
}  // namespace morvane
