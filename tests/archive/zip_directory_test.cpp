// The central directory as engines and zip tools read it: the one the last
// end record of the file points to, with every offset, size and count
// checked against the file; and the comparison of a rebuilt archive's
// entries with those it was rebuilt from.

#include "archive/zip_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "support/hand_zip.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::Get16;
using testing::Get32;
using testing::HandZip;
using testing::Set16;
using testing::Set32;

// Each MemoryFile here gets this one path, so a refusal can be checked to carry the path of the
// file it was raised for.
constexpr char kPath[] = "/maps/set.pk3";

// Keeps the directory's order and its repeats, so a comparison with the result also shows entries
// swapped, dropped or listed twice.
std::vector<std::string> Names(const ZipDirectory& directory) {
  std::vector<std::string> names;
  for (const ZipDirectoryEntry& entry : directory.entries) names.push_back(entry.name);
  return names;
}

// For archives expected to be readable: a FileError is not caught here and fails the calling test.
ZipDirectory Read(const Bytes& bytes) {
  MemoryFile file(bytes, kPath);
  return ReadZipDirectory(file);
}

// Where the last end record starts.
std::size_t EndRecord(const Bytes& b) {
  // Starts at the last place a 22-byte end record fits and steps back over the comment, if there
  // is one. The loop has no lower bound, so the bytes must be at least 22 long and hold an end
  // record. Where there are two, the later one is found, even inside the other's comment.
  for (std::size_t at = b.size() - 22;; --at) {
    if (Get32(b, at) == 0x06054b50) return at;
  }
}

// Checks the reader against two independent sources: the fields of the central directory, walked
// by hand, and the sizes, CRCs and methods that ViewZip finds. The archive mixes an entry without
// data, one of 3000 repeated bytes and a short stored one.
TEST(ZipDirectory, ReadsEachEntryAsTheDirectoryGivesIt) {
  const std::string wad(3000, 'w');
  const Bytes bytes = testing::BuildZip({{.name = "maps/", .method = ZIP_CM_STORE},
                                         {.name = "maps/MAP01.wad", .data = wad},
                                         {.name = "a.txt", .data = "text", .method = ZIP_CM_STORE}},
                                        "a comment");
  const testing::ZipView view = testing::ViewZip(bytes);
  const ZipDirectory directory = Read(bytes);
  ASSERT_EQ(Names(directory), (std::vector<std::string>{"maps/", "maps/MAP01.wad", "a.txt"}));
  // Offset 16 of the end record holds the place of the first central record. The search is needed
  // because the archive has a comment, so its end record is not simply the last 22 bytes.
  std::size_t central = Get32(bytes, EndRecord(bytes) + 16);
  for (std::size_t i = 0; i < 3; ++i) {
    const ZipDirectoryEntry& entry = directory.entries[i];
    EXPECT_EQ(entry.local_header, Get32(bytes, central + 42)) << i;
    EXPECT_EQ(entry.compressed_size, static_cast<std::int64_t>(view.entries[i].raw.size())) << i;
    EXPECT_EQ(entry.size, static_cast<std::int64_t>(view.entries[i].data.size())) << i;
    EXPECT_EQ(entry.crc, view.entries[i].crc) << i;
    EXPECT_EQ(entry.method, view.entries[i].method) << i;
    // A central record is 46 fixed bytes followed by its name, extra field and comment, whose
    // lengths stand at offsets 28, 30 and 32. Leaving one out would put the next round's `central`
    // inside a record.
    central +=
        46 + Get16(bytes, central + 28) + Get16(bytes, central + 30) + Get16(bytes, central + 32);
  }
  // The end counts the archive's comment too, so nothing is left over after it.
  EXPECT_EQ(directory.end, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(directory.bytes_after, 0);
  EXPECT_TRUE(Read(testing::EmptyZip("nothing")).entries.empty());
}

// One archive and what must come of reading it. An empty `reason` means it must be read and give
// `names` and `bytes_after`; otherwise it must be refused with just that reason, and the other two
// are not looked at.
struct Shape {
  // Also becomes the name of the test, so it must be unique and made of letters, digits and
  // underscores only.
  const char* name;
  // Builds the archive when the test runs, not when the list of shapes is made.
  std::function<Bytes()> build;
  std::vector<std::string> names = {};  // read, where `reason` is empty
  std::string reason = {};              // of the refusal, whole
  std::int64_t bytes_after = 0;
  // googletest finds this by argument lookup and prints the name, where it would otherwise dump
  // the bytes of the object.
  friend void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }
};

class DirectoryShape : public ::testing::TestWithParam<Shape> {};

TEST_P(DirectoryShape, IsReadAsEnginesReadItOrRefusedSayingWhy) {
  const Shape& shape = GetParam();
  const Bytes bytes = shape.build();
  MemoryFile file(bytes, kPath);
  try {
    const ZipDirectory directory = ReadZipDirectory(file);
    // An archive that should have been refused but was read fails here, with its expected reason
    // shown in the message.
    EXPECT_EQ(shape.reason, "") << "read";
    EXPECT_EQ(Names(directory), shape.names);
    EXPECT_EQ(directory.bytes_after, shape.bytes_after);
    // The end of the archive and the bytes after it must add up to the whole file, whichever end
    // record was chosen.
    EXPECT_EQ(directory.end + directory.bytes_after, static_cast<std::int64_t>(bytes.size()));
  } catch (const FileError& error) {
    // Reached for any refusal. A shape that should have been read fails at the reason below, which
    // is then compared with an empty string.
    EXPECT_EQ(error.kind(), FileError::Kind::kDamaged) << error.what();
    EXPECT_EQ(error.path(), kPath);
    EXPECT_EQ(error.EntryAndReason(), shape.reason);
  }
  // Stands after the try block so that it holds for both outcomes: neither reading nor refusing
  // may change the file.
  EXPECT_EQ(file.bytes(), bytes);
}

// Three stored entries, then a directory of those `which` names.
Bytes Three(const std::vector<std::size_t>& which, const std::string& comment = {},
            bool zip64 = false) {
  // `which` holds indexes in the order of the Add calls below and may repeat or leave out entries.
  // The first two names are 14 bytes long and the third 10, so the directory records take 46 + 14
  // = 60, 60 and 56 bytes. The offsets in the shapes below rely on these lengths.
  HandZip zip;
  zip.Add("maps/MAP01.wad", "one");
  zip.Add("maps/MAP02.wad", "two");
  zip.Add("readme.txt", "three");
  zip.Directory(which, comment, zip64);
  return zip.bytes;
}

// An archive with a directory, then another, each with its end record.
Bytes TwoDirectories(const std::vector<std::size_t>& first, const std::vector<std::size_t>& last) {
  HandZip zip;
  zip.Add("maps/MAP01.wad", "one");
  zip.Add("maps/MAP02.wad", "two");
  zip.Add("readme.txt", "three");
  zip.Directory(first);
  zip.Directory(last);
  return zip.bytes;
}

// Sets a 16-bit field at byte offset `field` of the last end record. It works on its own copy and
// returns it, so calls can be nested to change several fields.
Bytes WithEnd(Bytes bytes, std::size_t field, std::uint16_t value) {
  Set16(bytes, EndRecord(bytes) + field, value);
  return bytes;
}

// Shared by the shapes that set a disk number or count, in the end record or the ZIP64 locator, to
// something a single file cannot have.
const std::string kSplit = "it is one part of an archive split over several files";

INSTANTIATE_TEST_SUITE_P(
    ZipDirectory, DirectoryShape,
    ::testing::Values(
        Shape{"two_directories_the_last_longer",
              [] {
                return TwoDirectories({0, 2}, {0, 1, 1, 2});
              },
              {"maps/MAP01.wad", "maps/MAP02.wad", "maps/MAP02.wad", "readme.txt"}},
        Shape{"two_directories_the_last_shorter",
              [] {
                return TwoDirectories({0, 1, 2}, {2});
              },
              {"readme.txt"}},
        // An end record in the comment of another is the last one, and the
        // directory it points to is the one engines read.
        Shape{"an_end_record_in_the_comment",
              [] {
                HandZip zip;
                zip.Add("maps/MAP01.wad", "one");
                zip.Add("maps/MAP02.wad", "two");
                zip.Add("readme.txt", "three");
                zip.Directory({2});
                // Copies the end record just written, the last 22 bytes, before the next Directory
                // call adds to the archive. As the comment of the second end record it again ends
                // the file, and it still points to the directory that lists only readme.txt.
                const std::string hidden(
                    reinterpret_cast<const char*>(zip.bytes.data()) + zip.bytes.size() - 22, 22);
                zip.Directory({0, 1, 2}, hidden);
                return zip.bytes;
              },
              {"readme.txt"}},
        Shape{"bytes_after_the_comment",
              [] {
                Bytes b = Three({0, 1, 2}, "comment");
                // The 8 added bytes are zeros and lie past the 7-byte comment, so they belong to
                // no part of the archive and are reported as `bytes_after`.
                b.resize(b.size() + 8);
                return b;
              },
              {"maps/MAP01.wad", "maps/MAP02.wad", "readme.txt"},
              "",
              8},
        Shape{"a_nul_in_a_name",
              [] {
                HandZip zip;
                // The length 15 is given because a string made from the bare literal would stop at
                // the NUL.
                zip.Add(std::string("sprites/A\0B.lmp", 15), "x");
                zip.Directory({0});
                return zip.bytes;
              },
              {std::string("sprites/A\0B.lmp", 15)}},
        Shape{"a_name_twice",
              [] {
                return Three({0, 2, 0});
              },
              {"maps/MAP01.wad", "readme.txt", "maps/MAP01.wad"}},
        Shape{"zip64",
              [] {
                return Three({0, 1, 2}, "", true);
              },
              {"maps/MAP01.wad", "maps/MAP02.wad", "readme.txt"}},
        Shape{"no_end_record",
              [] {
                Bytes b = Three({0});
                b.resize(b.size() - 22);
                return b;
              },
              {},
              "it is not a ZIP archive, or it is cut short: it has no end record of a directory"},
        Shape{"an_end_record_too_far_from_the_end",
              [] {
                Bytes b = Three({0});
                // A comment holds at most 65535 bytes. With 65536 bytes after it, the end record
                // lies one byte further back than any valid one could.
                b.resize(b.size() + 0x10000);
                return b;
              },
              {},
              "it is not a ZIP archive, or it is cut short: it has no end record of a directory"},
        Shape{"comment_past_the_end",
              [] {
                Bytes b = Three({0}, "comment");
                // The comment is 7 bytes long and the record now claims 12, hence the 5 bytes in
                // the reason.
                Set16(b, EndRecord(b) + 20, 12);
                return b;
              },
              {},
              "the comment of its directory's end record runs 5 bytes past the end of the file"},
        Shape{"comment_one_byte_past_the_end",
              [] { return WithEnd(Three({0}), 20, 1); },
              {},
              "the comment of its directory's end record runs 1 byte past the end of the file"},
        Shape{"on_another_disk", [] { return WithEnd(Three({0}), 4, 1); }, {}, kSplit},
        Shape{"directory_on_another_disk", [] { return WithEnd(Three({0}), 6, 1); }, {}, kSplit},
        Shape{"entries_on_other_disks",
              [] {
                // Offset 8 counts the entries on this disk and offset 10 those of the whole
                // archive; 1 against 2 means that one lies elsewhere.
                return WithEnd(Three({0, 1}), 8, 1);
              },
              {},
              kSplit},
        Shape{"directory_past_its_end_record",
              [] {
                Bytes b = Three({0, 1, 2});
                // One byte more than the directory really has makes it reach into the end record
                // that follows it.
                Set32(b, EndRecord(b) + 12, Get32(b, EndRecord(b) + 12) + 1);
                return b;
              },
              {},
              "its end record places its directory outside the bytes before that record"},
        Shape{"directory_offset_past_the_file",
              [] {
                Bytes b = Three({0});
                // Added to the directory's 60 bytes in 32 bits, this offset would wrap round to 44
                // and seem to lie inside the file, so the check has to be made in a wider type.
                Set32(b, EndRecord(b) + 16, 0xfffffff0u);
                return b;
              },
              {},
              "its end record places its directory outside the bytes before that record"},
        Shape{"more_entries_than_the_directory_holds",
              [] { return WithEnd(WithEnd(Three({0}), 8, 2000), 10, 2000); },
              {},
              "its directory of 60 bytes cannot hold the 2000 entries its end record counts"},
        Shape{"a_record_past_the_directory",
              [] {
                Bytes b = Three({0, 1, 2});
                // Leaves 40 bytes for the third record, less than its 46 fixed bytes, so it must
                // be refused before its fields are read.
                Set32(b, EndRecord(b) + 12, 2 * (46 + 14) + 40);
                return b;
              },
              {},
              "the directory's record of entry 3 runs past the directory's end"},
        Shape{"a_name_past_the_directory",
              [] {
                Bytes b = Three({0, 1, 2});
                const std::size_t last = Get32(b, EndRecord(b) + 16) + 2 * (46 + 14);
                // The fixed part of the third record still fits, but with a 40-byte name it needs
                // 86 bytes where 56 are left.
                Set16(b, last + 28, 40);
                return b;
              },
              {},
              "the directory's record of entry 3 runs past the directory's end"},
        Shape{"a_damaged_record",
              [] {
                Bytes b = Three({0, 1});
                // Skips the first record of 46 + 14 bytes and spoils the signature of the second.
                b[Get32(b, EndRecord(b) + 16) + 46 + 14] = std::byte{'X'};
                return b;
              },
              {},
              "the directory's record of entry 2 is damaged"},
        Shape{"a_local_header_missing",
              [] {
                Bytes b = Three({0, 1});
                // The inner Get32 finds the directory, the outer one reads the local header offset
                // from the second record, and the byte changed is the first of that header's
                // signature.
                b[Get32(b, Get32(b, EndRecord(b) + 16) + 46 + 14 + 42)] = std::byte{'X'};
                return b;
              },
              {},
              "entry \"maps/MAP02.wad\": its local header is missing or damaged"},
        Shape{"a_local_header_past_the_entries",
              [] {
                Bytes b = Three({0, 1});
                // Ten bytes before the directory there is no room for a local header, whose fixed
                // part alone is 30 bytes.
                Set32(b, Get32(b, EndRecord(b) + 16) + 42, Get32(b, EndRecord(b) + 16) - 10);
                return b;
              },
              {},
              "entry \"maps/MAP01.wad\": its local header is missing or damaged (the directory "
              "places it past the entries)"},
        Shape{"data_into_the_directory",
              [] {
                Bytes b = Three({0, 1, 2});
                const std::size_t last = Get32(b, EndRecord(b) + 16) + 2 * (46 + 14);
                // The data is the 5 bytes of "three" and the directory follows it directly, so a
                // compressed size of 6 takes in the directory's first byte.
                Set32(b, last + 20, 6);
                return b;
              },
              {},
              "entry \"readme.txt\": its data runs into the archive's directory"},
        Shape{"zip64_without_its_field",
              [] {
                Bytes b = Three({0, 1});
                // All ones in a 32-bit size means that the real one is in the ZIP64 extra field,
                // which this entry does not have.
                Set32(b, Get32(b, EndRecord(b) + 16) + 24, 0xffffffffu);
                return b;
              },
              {},
              "entry \"maps/MAP01.wad\": its directory record lacks the ZIP64 sizes it points to"},
        Shape{"zip64_field_too_short",
              [] {
                HandZip zip;
                // The field has the ZIP64 id but only 8 bytes. Both sizes are marked below as
                // being in it, and they need 16.
                zip.Add("a.wad", "one", {{0x0001, std::string(8, '\3')}});
                zip.Directory({0});
                Bytes b = zip.bytes;
                const std::size_t central = Get32(b, EndRecord(b) + 16);
                Set32(b, central + 20, 0xffffffffu);
                Set32(b, central + 24, 0xffffffffu);
                return b;
              },
              {},
              "entry \"a.wad\": its directory record lacks the ZIP64 sizes it points to"},
        Shape{"zip64_locator_to_nowhere",
              [] {
                Bytes b = Three({0, 1, 2}, "", true);
                // The locator is the 20 bytes before the end record, and its offset 8 says where
                // the ZIP64 end record starts. No such record starts at byte 7.
                Set32(b, EndRecord(b) - 20 + 8, 7);
                return b;
              },
              {},
              "its ZIP64 locator points to no ZIP64 end record before it"},
        Shape{"zip64_record_not_before_its_locator",
              [] {
                Bytes b = Three({0, 1, 2}, "", true);
                // The ZIP64 end record takes 56 bytes and its size field, which leaves out the
                // first 12, should say 44. With 45 it would end one byte inside the locator.
                Set32(b, EndRecord(b) - 20 - 56 + 4, 45);
                return b;
              },
              {},
              "its ZIP64 locator points to no ZIP64 end record before it"},
        Shape{"zip64_records_disagree",
              [] {
                // The plain end record now counts 2 entries in all while the ZIP64 one still
                // counts 3. Neither may silently win.
                return WithEnd(Three({0, 1, 2}, "", true), 10, 2);
              },
              {},
              "its end record and its ZIP64 end record disagree"},
        Shape{"zip64_on_another_disk",
              [] {
                Bytes b = Three({0, 1, 2}, "", true);
                // Offset 16 of the locator is the total number of disks.
                Set32(b, EndRecord(b) - 20 + 16, 2);
                return b;
              },
              {},
              kSplit},
        Shape{"empty_file",
              [] { return Bytes(); },
              {},
              "it is not a ZIP archive, or it is cut short: it has no end record of a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tries each proper prefix, from the empty file to the one that lacks only the last byte. A cut
// inside the 9-byte comment leaves an end record whose comment runs past the end; an earlier cut
// leaves no whole end record. Each must therefore be refused as damaged, and reading one is a
// failure.
TEST(ZipDirectory, EveryCutOfAnArchiveIsReadOrRefusedWithinTheFile) {
  const Bytes whole = Three({0, 1, 2}, "a comment", true);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    MemoryFile file(cut, kPath);
    try {
      const ZipDirectory directory = ReadZipDirectory(file);
      ADD_FAILURE() << "read the first " << length << " bytes as " << directory.entries.size()
                    << " entries";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::kDamaged) << length << ": " << error.what();
    }
  }
}

TEST(PrintableEntryName, WritesControlBytesOut) {
  // The NUL, the newline and 0x7f come out as \x and two hex digits, while the two bytes of a
  // UTF-8 letter stay as they are. The length 19 is needed to carry the string past its NUL.
  EXPECT_EQ(PrintableEntryName(std::string("sprites/A\0B\n\x7f\xc3\xa9.lmp", 19)),
            "sprites/A\\x00B\\x0a\\x7f\xc3\xa9.lmp");
}

// Each case changes a copy of one directory and compares it with the original. Names and the
// number of entries must agree throughout, while size, CRC and method may differ only for entries
// flagged in `replaced`.
TEST(WrittenEntriesDiffer, NamesTheFirstEntryThatWasNotWrittenAsItWasRead) {
  const ZipDirectory read = Read(Three({0, 1, 2}));
  struct Case {
    const char* name;
    std::function<void(ZipDirectory&)> change;
    // One flag for each entry, by index; left empty where no entry was replaced.
    std::vector<bool> replaced;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"the same", [](ZipDirectory&) {}, {}, ""},
      {"another place and compression for a replaced entry",
       [](ZipDirectory& d) {
         // Every field but the name changes, and that is accepted because the second flag is set.
         d.entries[1].size = 9;
         d.entries[1].compressed_size = 7;
         d.entries[1].crc ^= 1;
         d.entries[1].method = 8;
         d.entries[1].local_header = 100;
       },
       {false, true, false},
       ""},
      {"an entry lost",
       [](ZipDirectory& d) { d.entries.pop_back(); },
       {},
       "it would hold 2 entries where the archive has 3"},
      {"one entry left",
       [](ZipDirectory& d) { d.entries.resize(1); },
       {},
       "it would hold 1 entry where the archive has 3"},
      {"an entry renamed",
       [](ZipDirectory& d) { d.entries[2].name = "readme.TXT"; },
       {false, false, true},
       "entry 3 (\"readme.txt\") would be named \"readme.TXT\""},
      {"two entries swapped",
       [](ZipDirectory& d) { std::swap(d.entries[0], d.entries[1]); },
       {},
       "entry 1 (\"maps/MAP01.wad\") would be named \"maps/MAP02.wad\""},
      {"data of another size",
       [](ZipDirectory& d) { d.entries[0].size += 1; },
       {false, true, true},
       "entry 1 (\"maps/MAP01.wad\") would not hold its data as it is stored"},
      {"data compressed otherwise",
       [](ZipDirectory& d) { d.entries[2].compressed_size -= 1; },
       {},
       "entry 3 (\"readme.txt\") would not hold its data as it is stored"},
      {"another CRC",
       [](ZipDirectory& d) { d.entries[1].crc ^= 4; },
       {},
       "entry 2 (\"maps/MAP02.wad\") would not hold its data as it is stored"},
      {"another method",
       [](ZipDirectory& d) { d.entries[1].method = 8; },
       {},
       "entry 2 (\"maps/MAP02.wad\") would not hold its data as it is stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that no change carries over into the next.
    ZipDirectory written = read;
    c.change(written);
    EXPECT_EQ(WrittenEntriesDiffer(read, written, c.replaced), c.reason);
  }
  // The two names would be hard to tell apart if the NUL were printed raw, so the reason must
  // write it out as \x00.
  ZipDirectory with_nul = read;
  with_nul.entries[0].name = std::string("A\0B", 3);
  ZipDirectory with_space = read;
  with_space.entries[0].name = "A B";
  EXPECT_EQ(WrittenEntriesDiffer(with_nul, with_space, {}),
            "entry 1 (\"A\\x00B\") would be named \"A B\"");
}

}  // namespace
}  // namespace morvane
