// Reads and writes that fail at every point of a walk.

#include <gtest/gtest.h>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "wad/wad_map_update.h"
#include "wad_builder.h"

namespace morvane {
namespace {

using testing::Bytes;

struct Fault {
  enum Kind { kNone, kShortRead, kReadError, kWriteError, kPartialWrite, kFlushError } kind = kNone;
  int call = 0;            // which read or write, counting from 1
  std::size_t landed = 0;  // for kPartialWrite: bytes that reach the file
  friend void PrintTo(const Fault& f, std::ostream* os) {
    *os << "kind " << f.kind << " call " << f.call << " landed " << f.landed;
  }
};

class FaultyFile : public MemoryFile {
 public:
  FaultyFile(Bytes bytes, Fault fault)
      : MemoryFile(std::move(bytes), "/maps/faulty.wad"), fault_(fault) {}

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    ++reads;
    if (reads == fault_.call && fault_.kind == Fault::kReadError) {
      throw FileError(FileError::Kind::kRead, Path(), "Input/output error");
    }
    if (reads == fault_.call && fault_.kind == Fault::kShortRead) {
      return MemoryFile::ReadAt(offset, out.first(out.size() / 2));
    }
    return MemoryFile::ReadAt(offset, out);
  }
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    ++writes;
    write_sizes.push_back(data.size());
    if (writes == fault_.call && fault_.kind == Fault::kWriteError) {
      throw FileError(FileError::Kind::kWrite, Path(), "Input/output error");
    }
    if (writes == fault_.call && fault_.kind == Fault::kPartialWrite) {
      MemoryFile::WriteAt(offset, data.first(fault_.landed));
      throw FileError(FileError::Kind::kWrite, Path(), "No space left on device", fault_.landed);
    }
    MemoryFile::WriteAt(offset, data);
  }
  void Flush() override {
    if (fault_.kind == Fault::kFlushError) {
      throw FileError(FileError::Kind::kWrite, Path(), "Input/output error");
    }
  }

  int reads = 0, writes = 0;
  std::vector<std::size_t> write_sizes;

 private:
  Fault fault_;
};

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
    FaultyFile file(original, {});
    RandomSource random;
    random.RandomState = 3;
    UpdateWadMaps(file, {}, random);
    clean = file.bytes();
    reads = file.reads;
    writes = file.writes;
    write_sizes = file.write_sizes;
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
    faults.push_back({Fault::kShortRead, call});
    faults.push_back({Fault::kReadError, call});
  }
  for (int call = 1; call <= r.writes; ++call) {
    faults.push_back({Fault::kWriteError, call});
    const std::size_t size = r.write_sizes[call - 1];
    // Stopping in the middle of a type field, on a record's edge, and one
    // byte short of the end.
    for (std::size_t landed :
         {std::size_t{1}, std::size_t{10 * 7 + 1}, std::size_t{20 * 3}, size - 1}) {
      if (landed < size) faults.push_back({Fault::kPartialWrite, call, landed});
    }
  }
  faults.push_back({Fault::kFlushError});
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
  FaultyFile file(r.original, fault);
  RandomSource random;
  random.RandomState = 3;
  try {
    UpdateWadMaps(file, {}, random);
    FAIL() << "reported success";
  } catch (const FileError& error) {
    const bool read_fault = fault.kind == Fault::kShortRead || fault.kind == Fault::kReadError;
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
  if (fault.kind == Fault::kFlushError || (fault.kind == Fault::kWriteError && fault.call > 1)) {
    EXPECT_GT(rewritten, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, FaultAt, ::testing::ValuesIn(EveryFault()));

}  // namespace
}  // namespace morvane
