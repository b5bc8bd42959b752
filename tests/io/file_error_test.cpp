// The one error of the core: its message, its entry, and a copy's error
// named after the original.

#include "io/file_error.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

using Kind = FileError::Kind;

struct DamagedCase {
  FileFormat format;
  std::string path;
  std::string entry;
  std::string reason;
  std::string what;
  std::string entry_and_reason;
};

TEST(FileError, ADamagedFilesMessageNamesItsEntryBeforeTheReason) {
  const DamagedCase cases[] = {
      {FileFormat::kArchive, "/maps/a.pk3", "maps/MAP01.wad", "it is encrypted",
       "The archive \"/maps/a.pk3\" is damaged: entry \"maps/MAP01.wad\": it is encrypted",
       "entry \"maps/MAP01.wad\": it is encrypted"},
      {FileFormat::kArchive, "/maps/a.pk3", "", "the file is empty",
       "The archive \"/maps/a.pk3\" is damaged: the file is empty", "the file is empty"},
      {FileFormat::kWad, "/maps/x.wad", "", "its directory lies outside the file",
       "The WAD file \"/maps/x.wad\" is damaged: its directory lies outside the file",
       "its directory lies outside the file"},
      {FileFormat::kNone, "/maps/x.txt", "", "is not a WAD file",
       "The file \"/maps/x.txt\" is not a WAD file", "is not a WAD file"},
      // The reason is trimmed, as the system's texts end in a full stop; the
      // entry's name never is.
      {FileFormat::kArchive, "a.pk3", "odd name. ", "it ends early.\n",
       "The archive \"a.pk3\" is damaged: entry \"odd name. \": it ends early",
       "entry \"odd name. \": it ends early"},
      // With no reason left, the message ends as the trimmed text ends.
      {FileFormat::kArchive, "a.pk3", "x.wad", " . ",
       "The archive \"a.pk3\" is damaged: entry \"x.wad\":", "entry \"x.wad\":"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FileError error = FileError::Damaged(c.format, c.path, c.reason, c.entry);
    EXPECT_EQ(error.kind(), Kind::kDamaged);
    EXPECT_EQ(error.format(), c.format);
    EXPECT_EQ(error.path(), c.path);
    EXPECT_EQ(error.entry(), c.entry);
    EXPECT_EQ(std::string(error.what()), c.what);
    EXPECT_EQ(error.EntryAndReason(), c.entry_and_reason);
    // The reason alone, for a line that names the entry already.
    EXPECT_EQ(error.reason().find("entry \""), std::string::npos);
  }
}

TEST(FileError, ACopysErrorNamedAfterTheOriginalKeepsItsEntryAndKind) {
  const FileError copy =
      FileError::Damaged(FileFormat::kArchive, "/tmp/.copy", "it is encrypted", "maps/MAP01.wad");
  const FileError named = copy.Naming("/maps/a.pk3");
  EXPECT_EQ(named.path(), "/maps/a.pk3");
  EXPECT_EQ(named.entry(), "maps/MAP01.wad");
  EXPECT_EQ(named.kind(), Kind::kDamaged);
  EXPECT_EQ(named.format(), FileFormat::kArchive);
  EXPECT_EQ(std::string(named.what()),
            "The archive \"/maps/a.pk3\" is damaged: entry \"maps/MAP01.wad\": it is encrypted");

  const FileError write(Kind::kWrite, "/tmp/.copy", "No space left on device.", 7);
  const FileError written = write.Naming("/maps/x.wad");
  EXPECT_EQ(std::string(written.what()),
            "Cannot write file \"/maps/x.wad\". No space left on device");
  EXPECT_EQ(written.bytes_written(), 7u);
  EXPECT_EQ(written.entry(), "");
}

TEST(FileError, EveryKindButDamagedIsWordedWithoutAnEntry) {
  struct Case {
    Kind kind;
    std::string reason;
    std::string what;
  };
  const Case cases[] = {
      {Kind::kOpen, "No such file or directory",
       "Cannot open file \"f\". No such file or directory"},
      {Kind::kRead, "The file ended early", "Cannot read file \"f\". The file ended early"},
      {Kind::kWrite, "Disk full", "Cannot write file \"f\". Disk full"},
      {Kind::kCopy, "It is the input file itself",
       "Cannot make the copy \"f\". It is the input file itself"},
      {Kind::kExists, "", "The file \"f\" already exists"},
      {Kind::kExists, "Use --force", "The file \"f\" already exists. Use --force"},
      {Kind::kInterrupted, "Stopped", "Stopped while rewriting \"f\". Stopped"},
      {Kind::kOutOfMemory, "", "Ran out of memory reading \"f\""},
      {Kind::kOutOfMemory, "the patch DECORATE",
       "Ran out of memory reading the patch DECORATE of \"f\""},
  };
  for (const Case& c : cases) {
    const FileError error(c.kind, "f", c.reason);
    EXPECT_EQ(std::string(error.what()), c.what);
    EXPECT_EQ(error.EntryAndReason(), c.reason);
  }
  EXPECT_THROW(FileError(Kind::kDamaged, "f", "r"), std::logic_error);
}

TEST(Quoted, PutsTextInDoubleQuotesAsItStands) {
  EXPECT_EQ(Quoted("/maps/a.wad"), "\"/maps/a.wad\"");
  EXPECT_EQ(Quoted(""), "\"\"");
  EXPECT_EQ(Quoted("say \"hi\""), "\"say \"hi\"\"");
}

}  // namespace
}  // namespace morvane
