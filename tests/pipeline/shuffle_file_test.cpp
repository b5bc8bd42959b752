// The one call of the front ends: a file nothing of which could be read is
// an error that carries its totals; a new file takes its name only after a
// last ask to stop, over the held original or under its own.

#include "pipeline/shuffle_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io/memory_file.h"
#include "support/wad_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::WadBuilder;

// MAP01 as a UDMF map whose things change, so the file is rebuilt.
Bytes UdmfWad() {
  std::string text = "namespace = \"doom\";\n";
  for (int i = 0; i < 20; ++i) text += "thing { x = 0.0; y = 0.0; type = 3004; }\n";
  WadBuilder builder;
  // UDMF lays a map out in this order: the marker, TEXTMAP straight after it, and ENDMAP to close
  // the map.
  builder.Add("MAP01").Add("TEXTMAP", BytesOf(text)).Add("ENDMAP");
  return builder.Build();
}

TEST(ShuffleFile, AFileNoMapOfWhichCouldBeReadIsAnErrorCarryingItsTotals) {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9}));
  Bytes wad = builder.Build();
  // Bytes 8 to 11 of a WAD header hold the directory's offset. Adding 16 skips MAP01's directory
  // entry, and 4 more skips the offset field of the THINGS entry, so this overwrites its size. The
  // lump really holds two 10-byte things, 20 bytes, so a size of 5000 runs past the end.
  testing::Set32(wad, testing::Get32(wad, 8) + 16 + 4, 5000);  // past the end
  std::unique_ptr<RandomAccessFile> file = std::make_unique<MemoryFile>(wad, "/maps/x.wad");
  RandomSource random;
  // Qualified because a bare Run inside a TEST body would find the member function of
  // ::testing::Test first.
  morvane::Run run(file->Path(), random, {});
  try {
    ShuffleFile(file, run, {});
    FAIL() << "shuffled";
  } catch (const NothingCouldBeRead& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kRead);
    EXPECT_EQ(std::string(error.what()),
              "Cannot read file \"/maps/x.wad\". Its one map could not be read (MAP01: its THINGS "
              "lump reaches past the end of the file)");
    EXPECT_EQ(error.totals().summary.maps, 1);
    EXPECT_EQ(error.totals().summary.damaged_maps, 1);
    EXPECT_EQ(error.totals().first_unreadable,
              "MAP01: its THINGS lump reaches past the end of the file");
    EXPECT_FALSE(error.totals().rebuilt);
  }
  // The error came out of the walk, before the commit stage began, and the caller still owns its
  // open file.
  EXPECT_FALSE(run.progress().committing());
  ASSERT_NE(file, nullptr);
}

TEST(ShuffleFile, ARebuiltFileTakesTheNameOverTheHeldOriginal) {
  const Bytes wad = UdmfWad();
  std::unique_ptr<RandomAccessFile> file = std::make_unique<MemoryFile>(wad, "/maps/x.wad");
  MemoryFileStore store("/maps/x.wad");
  RandomSource random;
  morvane::Run run(file->Path(), random, {});
  run.UseStore(store);
  const FileTotals totals = ShuffleFile(file, run, {});
  EXPECT_TRUE(totals.rebuilt);
  EXPECT_GT(totals.summary.changed, 0);
  EXPECT_TRUE(run.progress().committing());
  EXPECT_EQ(file, nullptr);  // let go with the commit
  ASSERT_TRUE(store.committed());
  EXPECT_NE(*store.committed(), wad);
}

TEST(ShuffleFile, ANewFileOfItsOwnNameHoldsNothingAndTheInputStays) {
  WadBuilder builder;
  // Binary things are fixed-size records, unlike the UDMF text of the other tests, so new types
  // leave the file's length as it was.
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9, 3004, 2008}));
  const Bytes wad = builder.Build();
  std::unique_ptr<RandomAccessFile> file = std::make_unique<MemoryFile>(wad, "/maps/x.wad");
  MemoryFileStore store("/maps/out.wad");
  RandomSource random;
  morvane::Run::Setup setup;
  setup.destination = Destination::kNewFile;
  morvane::Run run(file->Path(), random, std::move(setup));
  run.UseStore(store);
  const FileTotals totals = ShuffleFile(file, run, {});
  EXPECT_TRUE(totals.rebuilt);
  ASSERT_NE(file, nullptr);
  // The cast holds because the pointer still owns the MemoryFile made above; the assertion before
  // it keeps a null from being dereferenced.
  EXPECT_EQ(static_cast<MemoryFile&>(*file).bytes(), wad);
  ASSERT_TRUE(store.committed());
  EXPECT_EQ(store.committed()->size(), wad.size());
}

TEST(ShuffleFile, AStopAskedOnceTheWalkIsDoneLeavesTheOriginalAndCommitsNothing) {
  const Bytes wad = UdmfWad();
  std::unique_ptr<RandomAccessFile> file = std::make_unique<MemoryFile>(wad, "/maps/x.wad");
  MemoryFileStore store("/maps/x.wad");
  RandomSource random;
  morvane::Run::Setup setup;
  const morvane::Run* watched = nullptr;
  // False for as long as the walk lasts and true from the commit stage on, so the first ask
  // answered with a stop is one made after the walk. The lambda captures the pointer by reference
  // because the run it watches does not exist yet.
  setup.stop = [&watched] { return watched->progress().committing(); };
  morvane::Run run(file->Path(), random, std::move(setup));
  // Must come before ShuffleFile, since an ask made while the pointer is null would dereference
  // it.
  watched = &run;
  run.UseStore(store);
  EXPECT_THROW(ShuffleFile(file, run, {}), WalkInterrupted);
  // Shows that the stop was taken at the commit stage and not earlier in the walk.
  EXPECT_TRUE(run.progress().committing());
  EXPECT_FALSE(store.committed());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(static_cast<MemoryFile&>(*file).bytes(), wad);
}

}  // namespace
}  // namespace morvane
