// Reads, writes and flushes that fail at every point of a walk in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "io/file_error.h"
#include "support/failing_file.h"
#include "support/fault_driver.h"
#include "support/fault_walks.h"
#include "support/wad_builder.h"
#include "support/wad_lumps.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::FailingFile;
using testing::Fault;
using testing::FaultShape;
using testing::FaultTrial;
using Kind = Fault::Kind;

constexpr const char* kPath = "/maps/faulty.wad";
constexpr std::uint32_t kSeed = 3;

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

struct Sample {
  testing::WadBuilder builder = LargeWad();
  Bytes original = builder.Build();
  std::vector<testing::ThingsLump> lumps = testing::ThingsLumps(original);  // in walk order
};

const Sample& TheSample() {
  static const Sample sample;
  return sample;
}

struct InPlace {
  testing::CommandRun run;
  Bytes bytes;  // the file after the run
};

// The walk in place of the sample, its file on `disk`.
InPlace WalkSample(testing::FaultyDisk& disk) {
  FailingFile file(disk, TheSample().original, kPath);
  InPlace walk;
  walk.run = testing::WalkInPlace(file, kSeed);
  walk.bytes = file.bytes();
  return walk;
}

bool FieldIs(const Bytes& bytes, const Bytes& other, std::size_t at) {
  return bytes[at] == other[at] && bytes[at + 1] == other[at + 1];
}

// The maps the run says it wrote are wholly the clean run's; the maps after
// the next are as they were; that next one, the map the run was in, holds
// the clean run's types up to some thing and its own from there on.
void ExpectWrittenAsCounted(const Bytes& now, const Bytes& clean, std::int64_t maps_written) {
  const Sample& sample = TheSample();
  ASSERT_LE(maps_written, static_cast<std::int64_t>(sample.lumps.size()));
  for (std::size_t m = 0; m < sample.lumps.size(); ++m) {
    const testing::ThingsLump& lump = sample.lumps[m];
    const auto map = static_cast<std::int64_t>(m);
    std::int64_t last_written = -1, first_unwritten = lump.records;
    for (std::int64_t r = 0; r < lump.records; ++r) {
      const std::size_t at = lump.TypeAt(r);
      const bool as_was = FieldIs(now, sample.original, at);
      const bool done = FieldIs(now, clean, at);
      ASSERT_TRUE(as_was || done) << lump.marker << ": thing " << r << " is half-written";
      if (!as_was) last_written = r;
      if (!done) first_unwritten = std::min(first_unwritten, r);
    }
    if (map < maps_written) {
      EXPECT_EQ(first_unwritten, lump.records) << lump.marker << " is counted written";
    } else if (map > maps_written) {
      EXPECT_EQ(last_written, -1) << lump.marker << " comes after the map the run was in";
    } else {
      EXPECT_LT(last_written, first_unwritten)
          << lump.marker << ": thing " << last_written << " written after thing " << first_unwritten
          << " was not";
    }
  }
}

void CheckInPlace(const FaultTrial& trial, const InPlace& now, const InPlace& clean) {
  const Sample& sample = TheSample();
  EXPECT_EQ(
      testing::ChangesOutsideTypeFields(sample.original, now.bytes, sample.builder.type_fields()),
      std::vector<std::size_t>{});
  if (!trial.fired) {
    ASSERT_FALSE(now.run.error.has_value()) << now.run.error->what();
    EXPECT_TRUE(now.bytes == clean.bytes) << "not the clean run's file";
    EXPECT_FALSE(now.bytes == sample.original) << "the walk changed nothing";
    return;
  }
  ASSERT_TRUE(now.run.error.has_value()) << "reported success";
  const FileError& error = *now.run.error;
  const bool read_fault =
      trial.shape.kind == Kind::kShortRead || trial.shape.kind == Kind::kReadFails;
  EXPECT_EQ(error.kind(), read_fault ? FileError::Kind::kRead : FileError::Kind::kWrite);
  EXPECT_NE(std::string(error.what()).find(std::string("\"") + kPath + "\""), std::string::npos)
      << error.what();
  EXPECT_FALSE(error.reason().empty());
  ExpectWrittenAsCounted(now.bytes, clean.bytes, now.run.maps_written);
  // What reached the file before the failure stays: nothing is rolled back.
  std::size_t rewritten = 0;
  for (const std::size_t field : sample.builder.type_fields()) {
    rewritten += !FieldIs(now.bytes, sample.original, field);
  }
  if (trial.shape.kind == Kind::kFlushFails ||
      (trial.shape.kind == Kind::kWriteFails && trial.call > 1)) {
    EXPECT_GT(rewritten, 0u);
  }
}

// Stopping in the middle of a type field, on a record's edge, and one byte
// short of the end.
const std::vector<FaultShape> kShapes = {
    {Kind::kShortRead},
    {Kind::kReadFails},
    {Kind::kWriteFails},
    {.kind = Kind::kWriteStopsPartWay, .landed = 1},
    {.kind = Kind::kWriteStopsPartWay, .landed = 10 * 7 + 1},
    {.kind = Kind::kWriteStopsPartWay, .landed = 20 * 3},
    {.kind = Kind::kWriteStopsPartWay, .landed = testing::kLandAllButOne},
    {Kind::kFlushFails},
};

TEST(FaultInjection, TheWalkMakesSeveralReadsAndWritesPerLump) {
  // Otherwise the trials would miss the points between blocks.
  testing::FaultyDisk disk;
  WalkSample(disk);
  EXPECT_GE(disk.reads(), 6);
  EXPECT_GE(disk.writes(), 5);
}

class FaultAt : public ::testing::TestWithParam<FaultShape> {};

TEST_P(FaultAt, IsReportedAndLeavesEveryThingWholeOrUntouched) {
  const FaultShape shape = GetParam();
  const auto runs = testing::RunEveryFault<InPlace>(std::span(&shape, 1), WalkSample, CheckInPlace);
  RecordProperty("trials", runs.trials);
  RecordProperty("fired", runs.fired);
  // Each write, or read, or the one flush, failed once.
  const testing::FaultyDisk& clean = runs.clean_disk;
  switch (shape.kind) {
    case Kind::kShortRead:
    case Kind::kReadFails:
      EXPECT_EQ(runs.fired, clean.reads());
      break;
    case Kind::kFlushFails:
      EXPECT_EQ(runs.fired, clean.flushes());
      EXPECT_GE(runs.fired, 1);
      break;
    case Kind::kWriteFails:
      EXPECT_EQ(runs.fired, clean.writes());
      break;
    default: {
      // Every write longer than what lands.
      int longer = 0;
      for (const std::size_t size : clean.write_sizes()) {
        const std::size_t landed =
            shape.landed == testing::kLandAllButOne ? size - 1 : shape.landed;
        longer += size > 0 && landed < size;
      }
      EXPECT_EQ(runs.fired, longer);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, FaultAt, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<FaultShape>& info) {
                           std::string name = testing::Describe(info.param);
                           std::string out;
                           bool upper = true;
                           for (const char c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               upper = true;
                               continue;
                             }
                             out += upper ? static_cast<char>(std::toupper(c)) : c;
                             upper = false;
                           }
                           return out;
                         });

}  // namespace
}  // namespace morvane
