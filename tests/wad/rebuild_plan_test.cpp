// The plan of a rebuilt WAD: where each changed TEXTMAP lands and how far
// every other byte moves; and the marks it keeps of the random stream, from
// which the pass that writes draws each map again.

#include "wad/rebuild_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/wad_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::WadBuilder;

// Three TEXTMAPs of a 1,000-byte file, planned out of order: one grows by
// 10, one shrinks by 5, one grows by 100.
RebuildPlan ThreeSplices() {
  RebuildPlan plan;
  plan.splices = {{7, 600, 50, 150}, {3, 100, 20, 30}, {5, 300, 40, 35}};
  plan.Finish(1000);
  return plan;
}

TEST(RebuildPlan, FinishOrdersTheSplicesAndPlacesEach) {
  const RebuildPlan plan = ThreeSplices();
  ASSERT_EQ(plan.splices.size(), 3u);
  const std::int32_t entries[] = {3, 5, 7};
  const std::int64_t new_offsets[] = {100, 310, 605};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.splices[i].entry, entries[i]);
    EXPECT_EQ(plan.splices[i].new_offset, new_offsets[i]);
  }
  EXPECT_EQ(plan.new_file_size, 1000 + 10 - 5 + 100);
}

TEST(RebuildPlan, ShiftMovesEachByteByTheSplicesBeforeIt) {
  const RebuildPlan plan = ThreeSplices();
  struct Row {
    std::int64_t position;
    std::int64_t shifted;
  };
  const Row rows[] = {
      {0, 0},        // the header
      {99, 99},      // just before the first splice
      {100, 100},    // a splice's own bytes land at its new offset
      {119, 100},    //
      {120, 130},    // just after it: moved by its growth
      {299, 309},    //
      {300, 310},    // the second splice
      {340, 345},    // after it: +10 -5
      {600, 605},    // the third
      {650, 755},    // after it: +10 -5 +100
      {1000, 1105},  // the end of the file
  };
  for (const Row& row : rows) {
    EXPECT_EQ(plan.Shift(row.position), row.shifted) << row.position;
  }
}

TEST(RebuildPlan, FindsASpliceByItsEntryOnly) {
  const RebuildPlan plan = ThreeSplices();
  for (const std::int32_t entry : {3, 5, 7}) {
    const RebuildPlan::Splice* splice = plan.Find(entry);
    ASSERT_NE(splice, nullptr) << entry;
    EXPECT_EQ(splice->entry, entry);
  }
  EXPECT_EQ(plan.Find(4), nullptr);
  EXPECT_EQ(plan.Find(-1), nullptr);
}

TEST(RebuildPlan, KeptDrawsAreTakenInWalkOrderForTheirOwnEntry) {
  RebuildPlan plan;
  plan.kept.push_back({2, {}, std::string("a")});
  plan.kept.push_back({6, {}, std::nullopt});
  EXPECT_EQ(plan.TakeKept(6), nullptr);  // not the next one kept
  RebuildPlan::Kept* first = plan.TakeKept(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "a");
  EXPECT_EQ(plan.TakeKept(2), nullptr);  // taken once
  ASSERT_NE(plan.TakeKept(6), nullptr);
  EXPECT_EQ(plan.TakeKept(6), nullptr);
}

// A TEXTMAP of `things` things of a shuffled type, padded with a comment to
// `size` bytes: a text the walk reads whole and parses quickly.
std::string LargeTextmap(std::size_t size, int things, std::uint16_t type = 3004) {
  std::string text = "namespace = \"doom\";\n";
  for (int i = 0; i < things; ++i) {
    text += "thing { x = " + std::to_string(i * 16) +
            ".0; y = 0.0; type = " + std::to_string(type) + "; skill1 = true; }\n";
  }
  text += "/*";
  text.append(size > text.size() + 2 ? size - text.size() - 2 : 0, 'x');
  return text + "*/";
}

// The plan keeps 64 MiB of rewritten TEXTMAP for the pass that writes; a
// file with more has the rest drawn again there, from the plan's marks.
constexpr std::size_t kMostKept = std::size_t{64} << 20;

struct LargeFile {
  Bytes wad;
  std::size_t second_textmap = 0;  // its offset
  std::size_t second_size = 0;
};

LargeFile TwoTextmapsPastWhatThePlanKeeps() {
  WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP", BytesOf(LargeTextmap(kMostKept - 4096, 200))).Add("ENDMAP");
  builder.Add("MAP02").AddDoomThings("THINGS", testing::DoomThingsOfTypes({3001, 9, 2008, 65}));
  const std::string second = LargeTextmap(64 << 10, 200);
  builder.Add("MAP03").Add("TEXTMAP", BytesOf(second)).Add("ENDMAP");
  LargeFile file;
  file.wad = builder.Build();
  file.second_textmap = builder.lump_offset(6);
  file.second_size = second.size();
  return file;
}

struct Walked {
  std::vector<MapResult> maps;
  std::uint32_t state_after = 0;
  std::unique_ptr<Bytes> rebuilt;
};

Walked WalkFrom(RandomAccessFile& file, bool dry_run) {
  MemoryFileStore store;
  RandomSource random;
  random.RandomState = 1234;
  WalkOptions options;
  options.dry_run = dry_run;
  Walked run;
  WalkEvents events;
  events.map = [&](const MapResult& map) { run.maps.push_back(map); };
  morvane::Run::Setup setup;
  setup.options = options;
  setup.events = events;
  morvane::Run run_of_file(file.Path(), random, std::move(setup));
  run_of_file.UseStore(store);
  WalkResult result = WalkWadFile(file, run_of_file);
  run.state_after = random.RandomState;
  if (result.replacement) {
    std::unique_ptr<RandomAccessFile> held;
    result.replacement->Commit(held);
    run.rebuilt = std::make_unique<Bytes>(*store.committed());
  }
  return run;
}

TEST(RebuildPlan, ATextmapPastWhatThePlanKeepsIsDrawnAgainFromItsMarkAsPlanned) {
  const LargeFile large = TwoTextmapsPastWhatThePlanKeeps();
  MemoryFile dry(large.wad);
  const Walked planned = WalkFrom(dry, /*dry_run=*/true);
  MemoryFile file(large.wad);
  const Walked written = WalkFrom(file, /*dry_run=*/false);
  ASSERT_NE(written.rebuilt, nullptr);
  ASSERT_EQ(written.maps.size(), 3u);
  ASSERT_EQ(planned.maps.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(written.maps[n].changed, planned.maps[n].changed) << n;
    EXPECT_GT(written.maps[n].changed, 0) << n;
  }
  // The stream goes on from where the plan left it, for the next file.
  EXPECT_EQ(written.state_after, planned.state_after);
}

// A file that another program changes between the two passes (it ignores
// the lock) no longer draws as planned: the rebuild is refused, not written
// half as planned.
class ChangingFile : public RandomAccessFile {
 public:
  ChangingFile(Bytes bytes, std::int64_t watched, Bytes changed)
      : bytes_(std::move(bytes)), watched_(watched), changed_(std::move(changed)) {}
  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    // The second read of the watched TEXTMAP finds other bytes there.
    if (offset == watched_ && ++reads_ == 2) bytes_.swap(changed_);
    if (offset < 0 || offset >= Size()) return 0;
    const std::size_t count =
        std::min(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.begin() + offset, count, out.begin());
    return count;
  }
  void WriteAt(std::int64_t, std::span<const std::byte>) override { ADD_FAILURE() << "written"; }
  int reads() const { return reads_; }

 private:
  Bytes bytes_;
  std::int64_t watched_;
  Bytes changed_;
  int reads_ = 0;
  std::string path_ = "/maps/changing.wad";
};

TEST(RebuildPlan, AFileThatChangesBetweenThePassesIsRefused) {
  const LargeFile large = TwoTextmapsPastWhatThePlanKeeps();
  // Its things become player starts, which nothing draws for.
  Bytes changed = large.wad;
  const std::string starts = LargeTextmap(large.second_size, 200, 1);
  ASSERT_EQ(starts.size(), large.second_size);
  const Bytes start_bytes = BytesOf(starts);
  std::copy(start_bytes.begin(), start_bytes.end(),
            changed.begin() + static_cast<std::ptrdiff_t>(large.second_textmap));
  ChangingFile file(large.wad, static_cast<std::int64_t>(large.second_textmap), changed);
  try {
    WalkFrom(file, /*dry_run=*/false);
    FAIL() << "rebuilt";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kRead);
    EXPECT_EQ(std::string(error.what()),
              "Cannot read file \"/maps/changing.wad\". The file changed while it was being "
              "rewritten");
  }
  EXPECT_EQ(file.reads(), 2);
}

}  // namespace
}  // namespace morvane
