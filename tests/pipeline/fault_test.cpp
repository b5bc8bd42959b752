// Reads and writes that fail at every point of a walk.

#include <gtest/gtest.h>

#include "io/file_error.h"
#include "support/failing_file.h"
#include "support/wad_builder.h"
#include "wad/wad_map_update.h"

namespace morvane {
namespace {

using testing::Bytes;

using testing::FailingFile;
using testing::Fault;
using Kind = Fault::Kind;

FailingFile FaultyFile(Bytes bytes, Fault fault) {
  return FailingFile(std::move(bytes), "/maps/faulty.wad", fault);
}

// A Doom map and a Hexen map, each larger than one 64 KiB block, and a Doom
// map too large to be read whole, so it is read block by block twice.
testing::WadBuilder LargeWad() {
  std::vector<std::uint16_t> doom;
  for (int i = 0; i < 15000; ++i) doom.push_back(std::uint16_t(i % 2 ? 3001 : 2048));
  std::vector<testing::HexenThing> hexen;
  for (int i = 0; i < 5000; ++i) {
    hexen.push_back({std::int16_t(i), 1, 2, 3, 4, std::uint16_t(i % 2 ? 2011 : 9), 5, 6, {7}});
  }
  testing::WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes(doom));
  builder.Add("MAP02").AddHexenThings("THINGS", testing::HexenThings(hexen));
  builder.Add("BEHAVIOR", Bytes(16));
  std::vector<std::uint16_t> large;
  for (int i = 0; i < 110000; ++i) large.push_back(std::uint16_t(i % 3 ? 3004 : 2049));
  builder.Add("MAP03").AddDoomThings("THINGS", testing::DoomThingsOfTypes(large));
  return builder;
}

struct Runs {
  testing::WadBuilder builder = LargeWad();
  Bytes original = builder.Build();
  Bytes clean;  // the same walk with no fault
  int reads = 0, writes = 0;
  std::vector<std::size_t> write_sizes;
  Runs() {
    FailingFile file = FaultyFile(original, {});
    RandomSource random;
    random.RandomState = 3;
    UpdateWadMaps(file, {}, random);
    clean = file.bytes();
    reads = file.disk().reads();
    writes = file.disk().writes();
    write_sizes = file.disk().write_sizes();
  }
};

const Runs& Reference() {
  static const Runs runs;
  return runs;
}

std::vector<Fault> EveryFault() {
  const Runs& r = Reference();
  std::vector<Fault> faults;
  for (int call = 1; call <= r.reads; ++call) {
    faults.push_back({Kind::kShortRead, call});
    faults.push_back({Kind::kReadFails, call});
  }
  for (int call = 1; call <= r.writes; ++call) {
    faults.push_back({Kind::kWriteFails, call});
    const std::size_t size = r.write_sizes[call - 1];
    // Stopping in the middle of a type field, on a record's edge, and one
    // byte short of the end.
    for (std::size_t landed :
         {std::size_t{1}, std::size_t{10 * 7 + 1}, std::size_t{20 * 3}, size - 1}) {
      if (landed < size)
        faults.push_back({.kind = Kind::kWriteStopsPartWay, .call = call, .landed = landed});
    }
  }
  faults.push_back({Kind::kFlushFails});
  return faults;
}

class FaultAt : public ::testing::TestWithParam<Fault> {};

TEST(FaultInjection, TheWalkMakesSeveralReadsAndWritesPerLump) {
  // Otherwise the table below would miss the points between blocks.
  EXPECT_GE(Reference().reads, 6);
  EXPECT_GE(Reference().writes, 5);
}

TEST_P(FaultAt, IsReportedAndLeavesEveryThingWholeOrUntouched) {
  const Fault fault = GetParam();
  const Runs& r = Reference();
  FailingFile file = FaultyFile(r.original, fault);
  RandomSource random;
  random.RandomState = 3;
  try {
    UpdateWadMaps(file, {}, random);
    FAIL() << "reported success";
  } catch (const FileError& error) {
    const bool read_fault = fault.kind == Kind::kShortRead || fault.kind == Kind::kReadFails;
    EXPECT_EQ(error.kind(), read_fault ? FileError::Kind::kRead : FileError::Kind::kWrite);
    EXPECT_NE(std::string(error.what()).find("\"/maps/faulty.wad\""), std::string::npos);
    EXPECT_FALSE(error.reason().empty());
  }
  const Bytes& now = file.bytes();
  EXPECT_EQ(testing::ChangesOutsideTypeFields(r.original, now, r.builder.type_fields()),
            std::vector<std::size_t>{});
  std::size_t rewritten = 0;
  for (std::size_t field : r.builder.type_fields()) {
    const bool as_was = now[field] == r.original[field] && now[field + 1] == r.original[field + 1];
    const bool done = now[field] == r.clean[field] && now[field + 1] == r.clean[field + 1];
    ASSERT_TRUE(as_was || done) << "thing type at " << field << " is half-written";
    rewritten += done && !as_was;
  }
  // What reached the file before the failure stays: nothing is rolled back.
  if (fault.kind == Kind::kFlushFails || (fault.kind == Kind::kWriteFails && fault.call > 1)) {
    EXPECT_GT(rewritten, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, FaultAt, ::testing::ValuesIn(EveryFault()));

}  // namespace
}  // namespace morvane
