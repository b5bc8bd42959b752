// Stopping the walk on request: between maps and between the blocks of a map,
// and while the file's patches are read.

#include <gtest/gtest.h>

#include <vector>

#include "io/byte_block.h"
#include "io/memory_file.h"
#include "mods/patch_budget.h"
#include "pipeline/shuffle_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/fake_archive.h"
#include "support/wad_builder.h"
#include "support/watched_file.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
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
    morvane::Run::Setup setup;
    setup.stop = [&] { return ++asked == c.stop_at_ask; };
    morvane::Run run(file.Path(), random, std::move(setup));
    try {
      WalkWadFile(file, run);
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
  morvane::Run::Setup setup;
  setup.stop = [&] { return ++asked, false; };
  morvane::Run run(file.Path(), random, std::move(setup));
  EXPECT_EQ(WalkWadFile(file, run).summary.maps, 3);
  EXPECT_EQ(asked, 6);
  EXPECT_TRUE(file.bytes() == maps.rewritten);
}

// A patch of `blocks` times kStopStep bytes, each line `line`.
std::string LongPatch(std::string_view line, std::size_t blocks) {
  std::string text;
  while (text.size() < blocks * kStopStep) text += line;
  return text;
}

// Where in the reading of a file's patches a stop is asked for: the reading
// arms it when it reads the bytes of `trigger` (a lump of the WAD, or an
// entry of the archive), and the stop says so at the `asks`th ask after that.
// The run ends there: nothing is written, no map is walked, and the patch
// `never_read` is never read.
struct PatchStopCase {
  const char* what;
  testing::WadBuilder wad;          // for a WAD
  testing::ArchiveFixture archive;  // for an archive, where `wad` is empty
  std::size_t trigger;              // a lump of `wad`, or an entry of `archive`
  int asks;
  std::size_t never_read;  // the same
};

std::vector<PatchStopCase> PatchStopCases() {
  const Bytes map = testing::WadBuilder()
                        .Add("MAP01")
                        .AddDoomThings("THINGS", DoomThingsOfTypes(Monsters(20)))
                        .Build();
  std::vector<PatchStopCase> cases;
  auto wad_case = [&](const char* what, std::size_t trigger, int asks, std::size_t never_read,
                      const std::vector<std::pair<std::string, std::string>>& lumps) {
    PatchStopCase c{what, testing::WadBuilder(), {}, trigger, asks, never_read};
    for (const auto& [name, text] : lumps) c.wad.Add(name, BytesOf(text));
    c.wad.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(Monsters(20)));
    cases.push_back(std::move(c));
  };
  const std::string imp = "Thing 12\nSpeed = 3\n";
  // Asks: one before each lump, then one at each kStopStep bytes of a text.
  wad_case("inside a DEHACKED lump", 0, 2, 1,
           {{"DEHACKED", LongPatch("# a comment line\n", 8)}, {"DEHACKED", imp}});
  wad_case("inside a DECORATE lump's blocks of actors", 0, 3, 1,
           {{"DECORATE", LongPatch("actor A : Actor {}\n", 8)}, {"DEHACKED", imp}});
  wad_case("inside an include", 1, 2, 2,
           {{"DECORATE", "#include \"BIG\"\n"},
            {"BIG", LongPatch("// a comment line\n", 8)},
            {"ZSCRIPT", "class A : Actor replaces DoomImp {}\n"}});
  wad_case("between lumps", 0, 1, 1, {{"DEHACKED", imp}, {"DEHACKED", imp}, {"DEHACKED", imp}});
  wad_case("between includes", 1, 1, 2,
           {{"DECORATE", "#include \"A\"\n#include \"B\"\n"},
            {"A", "actor X replaces Demon {}\n"},
            {"B", "actor Y replaces DoomImp {}\n"}});
  auto archive_case = [&](const char* what, std::size_t trigger, int asks, std::size_t never_read,
                          const std::vector<std::pair<std::string, Bytes>>& entries) {
    PatchStopCase c{what, testing::WadBuilder(), {}, trigger, asks, never_read};
    for (const auto& [name, data] : entries) c.archive.Add(name, data);
    c.archive.Add("maps/MAP01.wad", map);
    cases.push_back(std::move(c));
  };
  // Asks: one before each entry, one for each block an entry's text is
  // taken out in, then those of the text.
  archive_case("inside an archive's root entry", 0, 2, 1,
               {{"dehacked.deh", BytesOf(LongPatch("# a comment line\n", 8))},
                {"DEHACKED.bex", BytesOf(imp)}});
  archive_case(
      "inside a patch lump of an archive's WAD entry", 0, 3, 1,
      {{"patch.wad",
        testing::WadBuilder().Add("DEHACKED", BytesOf(LongPatch("# a comment line\n", 8))).Build()},
       {"DEHACKED.bex", BytesOf(imp)}});
  return cases;
}

TEST(WalkStop, IsHeardWhileThePatchesAreReadWhereverTheReadingIs) {
  for (PatchStopCase& c : PatchStopCases()) {
    SCOPED_TRACE(c.what);
    bool armed = false;
    int asks = 0;
    const auto stop = [&] { return armed && ++asks == c.asks; };
    bool never_read_was_read = false;
    const Bytes original = c.wad.Build();
    testing::WatchedFile file(original, "stopped.wad");
    int archive_writes = 0;
    try {
      if (c.archive.items.empty()) {
        const auto trigger = static_cast<std::int64_t>(c.wad.lump_offset(c.trigger));
        const auto never_read = static_cast<std::int64_t>(c.wad.lump_offset(c.never_read));
        file.on_read = [&](std::int64_t offset) {
          armed = armed || offset == trigger;
          never_read_was_read = never_read_was_read || offset == never_read;
        };
        RandomSource random;
        morvane::Run::Setup setup;
        setup.stop = stop;
        morvane::Run run(file.Path(), random, std::move(setup));
        WalkWadFile(file, run);
      } else {
        const auto on_extract = [&](std::size_t entry) {
          armed = armed || entry == c.trigger;
          never_read_was_read = never_read_was_read || entry == c.never_read;
        };
        testing::WalkArchive(c.archive, {}, true, 5, stop, on_extract, &archive_writes);
      }
      ADD_FAILURE() << "the run did not stop";
    } catch (const WalkInterrupted& stopped) {
      EXPECT_EQ(stopped.maps_walked(), 0);
      EXPECT_EQ(stopped.maps_rewritten(), 0);
    }
    EXPECT_EQ(asks, c.asks);
    EXPECT_FALSE(never_read_was_read);
    EXPECT_TRUE(file.bytes() == original);
    EXPECT_EQ(archive_writes, 0);
  }
}

}  // namespace
}  // namespace morvane
