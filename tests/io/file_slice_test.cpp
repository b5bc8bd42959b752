// A slice of a file as a file of its own: reads and writes stay inside its
// bounds and land in the file it views.

#include "io/file_slice.h"

#include <gtest/gtest.h>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "support/bytes.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;

TEST(FileSlice, ReadsOnlyItsOwnBytes) {
  MemoryFile file(BytesOf("headSLICEtail"), "/tmp/spool");
  FileSlice slice(file, 4, 5);
  EXPECT_EQ(slice.Size(), 5);
  EXPECT_EQ(slice.Path(), "/tmp/spool");
  Bytes out(8);
  EXPECT_EQ(slice.ReadAt(0, out), 5u);
  EXPECT_EQ(testing::TextOf(Bytes(out.begin(), out.begin() + 5)), "SLICE");
  EXPECT_EQ(slice.ReadAt(3, out), 2u);
  EXPECT_EQ(slice.ReadAt(5, out), 0u);
  EXPECT_EQ(slice.ReadAt(-1, out), 0u);
}

TEST(FileSlice, WritesLandInTheFileInsideItsBoundsOnly) {
  MemoryFile file(BytesOf("headSLICEtail"), "/tmp/spool");
  FileSlice slice(file, 4, 5);
  slice.WriteAt(1, BytesOf("lic"));
  EXPECT_EQ(testing::TextOf(file.bytes()), "headSlicEtail");
  for (const auto& [offset, size] : {std::pair{3, 3}, std::pair{5, 1}, std::pair{-1, 1}}) {
    try {
      slice.WriteAt(offset, Bytes(static_cast<std::size_t>(size), std::byte{'x'}));
      ADD_FAILURE() << "written at " << offset;
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::kWrite);
      EXPECT_EQ(error.path(), "/tmp/spool");
    }
  }
  EXPECT_EQ(testing::TextOf(file.bytes()), "headSlicEtail");  // nothing past the bounds
  // The system copies nothing in past the bounds either.
  MemoryFile source(BytesOf("xxxxxx"), "/tmp/source");
  EXPECT_EQ(slice.CopyIn(source, 0, 3, 3), 0);
}

}  // namespace
}  // namespace morvane
