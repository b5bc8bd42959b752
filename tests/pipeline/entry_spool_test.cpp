// Entries taken out back to back into a few scratch files: each a file of
// its own, no scratch file past the largest entry where it can be helped,
// and never more than a few of them.

#include "pipeline/entry_spool.h"

#include <gtest/gtest.h>

#include <string>

#include "io/memory_file.h"
#include "support/bytes.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;

TEST(EntrySpool, EntriesLieBackToBackInScratchFilesOfTheLargestEntrysSize) {
  MemoryFileStore store("/maps/x.pk3");
  EntrySpool spool(store, 10);
  RandomAccessFile& a = spool.Add(4);
  RandomAccessFile& b = spool.Add(6);  // fills the first file
  RandomAccessFile& c = spool.Add(3);  // another
  EXPECT_EQ(store.live_files(), 2);
  a.WriteAt(0, BytesOf("AAAA"));
  b.WriteAt(0, BytesOf("BBBBBB"));
  c.WriteAt(0, BytesOf("CCC"));
  Bytes out(6);
  ASSERT_EQ(b.ReadAt(0, out), 6u);
  EXPECT_EQ(testing::TextOf(out), "BBBBBB");
  EXPECT_EQ(a.Size(), 4);
  EXPECT_EQ(c.Size(), 3);
  EXPECT_THROW(a.WriteAt(2, BytesOf("xxx")), FileError);  // into b's bytes

  // A copy asks the stop at each block, and takes room of its own.
  MemoryFile data(Bytes(200 << 10, std::byte{7}), "/tmp/rebuilt");
  int asked = 0;
  RandomAccessFile& copy = spool.AddCopy(data, [&] { ++asked; });
  EXPECT_EQ(copy.Size(), 200 << 10);
  EXPECT_GE(asked, 4);
  EXPECT_EQ(store.live_files(), 3);
  Bytes copied(200 << 10);
  ASSERT_EQ(copy.ReadAt(0, copied), copied.size());
  EXPECT_TRUE(copied == data.bytes());
}

TEST(EntrySpool, PastItsFilesTheLastTakesTheRest) {
  MemoryFileStore store("/maps/x.pk3");
  EntrySpool spool(store, 1);
  for (std::size_t i = 0; i < EntrySpool::kMaxFiles + 10; ++i)
    spool.Add(1).WriteAt(0, BytesOf("x"));
  EXPECT_EQ(store.live_files(), static_cast<int>(EntrySpool::kMaxFiles));
}

TEST(EntrySpool, MakesNoFileUntilTheFirstEntry) {
  MemoryFileStore store("/maps/x.pk3");
  { EntrySpool spool(store, 10); }
  EXPECT_EQ(store.live_files(), 0);
}

}  // namespace
}  // namespace morvane
