// Archives whose directories say one thing to engines and another to a zip
// library, walked through the core as the front ends walk them: each is
// rebuilt with the entries engines read, by name byte for byte, or refused
// before anything is written.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/libzip/zip_archive.h"
#include "archive/zip_directory.h"
#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/shuffle_file.h"
#include "support/hand_zip.h"
#include "support/wad_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::HandZip;
using testing::TextOf;

// Builds damaged or ambiguous ZIP files by hand, in memory, and sends each through WalkFile with
// OpenZipArchive as the opener. The table of Hostile cases feeds one parameterised test, which
// commits the replacement and compares the names in its directory, or checks the refusal's kind
// and whole message. MapWad supplies a map that the fixed random seed has to change, because a
// walk that changes nothing gives no replacement to look at. A separate dry run at the end gathers
// the run's notes, to show that data shared by many entries is read once.
constexpr char kPath[] = "/maps/set.pk3";

// A WAD of one map: the marker lump comes first, since a map's lumps follow its marker. The things
// have several types, with 3001 twice, so that a shuffle has something to exchange.
std::string MapWad(const std::string& marker) {
  testing::WadBuilder wad;
  wad.Add(marker).AddDoomThings("THINGS", testing::DoomThingsOfTypes({3001, 3004, 9, 65, 3001}));
  return TextOf(wad.Build());
}

// An Info-ZIP Unicode path field: its version, the CRC of the name it
// stands for, and the name in UTF-8.
HandZip::Extra UnicodePath(const std::string& name, const std::string& utf8) {
  // The field is one version byte, four CRC bytes and then the UTF-8 name. The CRC is taken over
  // `name`, as readers drop a field whose CRC does not match the name in the header.
  std::string field(1, '\1');
  const std::uint32_t crc = testing::Crc32(name);
  // Lowest byte first, as ZIP stores its numbers: a CRC of 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) field += static_cast<char>(crc >> (8 * i));
  return {0x7075, field + utf8};
}

// One row of the table. `reason` decides which outcome is right: where it is empty the archive
// must be rebuilt with `kept`, otherwise it must be refused with that text.
struct Hostile {
  const char* name;
  // Called inside the test, so each case builds its own bytes there.
  std::function<Bytes()> build;
  std::vector<std::string> kept;  // the entries of the rebuilt archive, where `reason` is empty
  // The default lets a case that expects a rebuild leave this out.
  std::string reason = {};        // of the refusal, whole
  // GoogleTest finds this by argument lookup and prints the name; without it, a failure would dump
  // the struct's raw bytes.
  friend void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }
};

class HostileArchive : public ::testing::TestWithParam<Hostile> {};

// Both outcomes run through the same try block. A walk that returns must belong to a case without
// a reason; a FileError must match the case's reason exactly, so an unexpected refusal fails too,
// with its message shown.
TEST_P(HostileArchive, KeepsTheEntriesEnginesReadOrIsRefusedBeforeAnythingIsWritten) {
  const Hostile& hostile = GetParam();
  const Bytes bytes = hostile.build();
  MemoryFile file(bytes, kPath);
  MemoryFileStore store(kPath);
  RandomSource random;
  // A fixed state makes the shuffle the same at each run, so whether the map changes does not
  // vary.
  random.RandomState = 7;
  morvane::Run run(file.Path(), random, {});
  run.UseStore(store);
  try {
    FileUpdateResult result = WalkFile(file, run, OpenZipArchive);
    EXPECT_EQ(hostile.reason, "") << "walked";
    // This has to end the test on failure, as the next lines use the pointer.
    ASSERT_TRUE(result.replacement) << "no map changed, so the test shows nothing";
    std::unique_ptr<RandomAccessFile> held;
    // The store holds the committed bytes only after this call, and the next line reads them.
    result.replacement->Commit(held);
    MemoryFile written(*store.committed(), "/maps/set.pk3.new");
    std::vector<std::string> names;
    // Names are gathered in directory order with repeats kept, so the comparison also catches an
    // entry that was moved, merged or dropped.
    for (const ZipDirectoryEntry& entry : ReadZipDirectory(written).entries) {
      names.push_back(entry.name);
    }
    EXPECT_EQ(names, hostile.kept);
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kDamaged) << error.what();
    EXPECT_EQ(error.what(),
              "The archive \"" + std::string(kPath) + "\" is damaged: " + hostile.reason);
    // The refusal must come before the store is asked for a new file, not after a partial write.
    EXPECT_EQ(store.replacements_created(), 0);
  }
  // Checked on both paths: a rebuild goes into the replacement, so the source keeps its bytes
  // either way.
  EXPECT_EQ(file.bytes(), bytes);
}

// The tester's archive: a map, a second map and a text, with a directory of
// two of them and then, last, one that lists the second map twice.
Bytes TwoDirectories(const std::vector<std::size_t>& first, const std::vector<std::size_t>& last) {
  // The numbers in `first` and `last` are places in the order of the Add calls: 0 is MAP01, 1 is
  // MAP02 and 2 is the text. `last` is written second, so its end record is the one nearest the
  // end of the file.
  HandZip zip;
  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
  zip.Add("maps/MAP02.wad", MapWad("MAP02"));
  zip.Add("readme.txt", "three");
  zip.Directory(first);
  zip.Directory(last);
  return zip.bytes;
}

// The plain archive that other cases cut short or lengthen: two entries, each listed once.
Bytes OneDirectory(const std::string& comment = {}, bool zip64 = false) {
  HandZip zip;
  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
  zip.Add("readme.txt", "three");
  zip.Directory({0, 1}, comment, zip64);
  return zip.bytes;
}

// The fixed halves of one refusal message; the cases join them with the number of entries in each
// directory.
const std::string kEngines = "the directory engines read, the one its last end record points to";
const std::string kLibrary = "another that this program's ZIP library found";

// The lambda at the end turns each case's name into the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ZipArchive, HostileArchive,
    ::testing::Values(
        Hostile{"the_last_directory_lists_a_map_twice_an_earlier_fewer",
                [] {
                  // The last directory lists 0, 1, 1, 2, which makes 4, and the earlier one 0, 2,
                  // which makes 2; the message must give both counts.
                  return TwoDirectories({0, 2}, {0, 1, 1, 2});
                },
                {},
                kEngines + ", lists 4 entries, and " + kLibrary + " lists 2"},
        Hostile{"an_earlier_directory_lists_more",
                [] {
                  // The data of MAP02 is still in the file, but the last directory leaves it out,
                  // so the rebuilt archive must too.
                  return TwoDirectories({0, 1, 2}, {0, 2});
                },
                {"maps/MAP01.wad", "readme.txt"}},
        Hostile{"an_earlier_directory_lists_others",
                [] {
                  // Both directories list two entries, so counts alone cannot tell them apart. The
                  // first would give MAP02 and the text, the last gives MAP01 and the text.
                  return TwoDirectories({1, 2}, {0, 2});
                },
                {"maps/MAP01.wad", "readme.txt"}},
        // An end record in the comment points engines to a directory that
        // hides a map.
        Hostile{"a_directory_swapped_in_by_the_comment",
                [] {
                  HandZip zip;
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  zip.Add("maps/MAP02.wad", MapWad("MAP02"));
                  zip.Directory({1});
                  // An end record without a comment is 22 bytes, so these are the whole end record
                  // of the directory that lists only MAP02.
                  const std::string hidden(
                      reinterpret_cast<const char*>(zip.bytes.data()) + zip.bytes.size() - 22, 22);
                  // As the comment of the second directory, the copied record becomes the last 22
                  // bytes of the file and still points to the first directory: 1 entry there
                  // against 2 here.
                  zip.Directory({0, 1}, hidden);
                  return zip.bytes;
                },
                {},
                kEngines + ", lists 1 entry, and " + kLibrary + " lists 2"},
        Hostile{"a_comment_past_the_end",
                [] {
                  Bytes b = OneDirectory("comment");
                  // The end record still declares a comment of 7 bytes, of which 4 remain, hence
                  // the 3 in the message.
                  b.resize(b.size() - 3);
                  return b;
                },
                {},
                "the comment of its directory's end record runs 3 bytes past the end of the file"},
        Hostile{"bytes_after_the_end",
                [] {
                  Bytes b = OneDirectory("comment");
                  // The new bytes are zeros and lie past the declared comment, so they belong to
                  // no record.
                  b.resize(b.size() + 8);
                  return b;
                },
                {},
                "8 bytes after the end of the archive's directory, which a rebuilt archive would "
                "not keep"},
        Hostile{"a_byte_after_the_end",
                [] {
                  Bytes b = OneDirectory();
                  // One byte, where the message has to use the singular.
                  b.push_back(std::byte{'x'});
                  return b;
                },
                {},
                "1 byte after the end of the archive's directory, which a rebuilt archive would "
                "not keep"},
        Hostile{"a_nul_in_a_name",
                [] {
                  HandZip zip;
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  // The length is given because a string made from the bare literal would stop at
                  // the NUL, after "sprites/A". The message counts entries from 1, so this one is
                  // entry 2.
                  zip.Add(std::string("sprites/A\0B.lmp", 15), "x");
                  zip.Directory({0, 1});
                  return zip.bytes;
                },
                {},
                "entry 2 has a NUL byte in its name (\"sprites/A\\x00B.lmp\"), which this "
                "program's ZIP library would turn into a space"},
        Hostile{"names_entries_share",
                [] {
                  HandZip zip;
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  zip.Add("readme.txt", "one");
                  zip.Add("readme.txt", "two");
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  // Each name occurs twice, and the rebuilt archive must list all four in this
                  // order.
                  zip.Directory({0, 1, 2, 3});
                  return zip.bytes;
                },
                {"maps/MAP01.wad", "readme.txt", "readme.txt", "maps/MAP01.wad"}},
        Hostile{"zip64_records",
                [] { return OneDirectory("", true); },
                {"maps/MAP01.wad", "readme.txt"}},
        Hostile{"a_unicode_path_field_with_another_name",
                [] {
                  HandZip zip;
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  // The CRC matches the header's name, so the field is valid and its different
                  // name would count.
                  zip.Add("readme.txt", "x", {UnicodePath("readme.txt", "maps/MAP02.wad")});
                  zip.Directory({0, 1});
                  return zip.bytes;
                },
                {},
                "entry 2 (\"readme.txt\") gives another name, \"maps/MAP02.wad\", in an Info-ZIP "
                "Unicode path field, which this program's ZIP library would write in place of "
                "the name engines read"},
        Hostile{"a_unicode_path_field_for_a_code_page_name",
                [] {
                  HandZip zip;
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  // Byte 0x81 is ü in code page 437, so both names read alike to a person, but
                  // their bytes differ and the archive is refused.
                  zip.Add("b\x81.txt", "x", {UnicodePath("b\x81.txt", "b\xc3\xbc.txt")});
                  zip.Directory({0, 1});
                  return zip.bytes;
                },
                {},
                "entry 2 (\"b\x81.txt\") gives another name, \"b\xc3\xbc.txt\", in an Info-ZIP "
                "Unicode path field, which this program's ZIP library would write in place of "
                "the name engines read"},
        Hostile{"a_unicode_path_field_that_agrees",
                [] {
                  HandZip zip;
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  // Here the field repeats the header's name byte for byte, so it changes nothing
                  // and is accepted.
                  zip.Add("b\xc3\xbc.txt", "x", {UnicodePath("b\xc3\xbc.txt", "b\xc3\xbc.txt")});
                  zip.Directory({0, 1});
                  return zip.bytes;
                },
                {"maps/MAP01.wad", "b\xc3\xbc.txt"}},
        Hostile{"a_code_page_name",
                [] {
                  HandZip zip;
                  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
                  // With no Unicode field, the two bytes above 0x7f must come through as they are,
                  // not converted to UTF-8.
                  zip.Add("b\x81\x94.txt", "x");
                  zip.Directory({0, 1});
                  return zip.bytes;
                },
                {"maps/MAP01.wad", "b\x81\x94.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries that share one local header hold one piece of stored data, which
// is taken out and read once: fourteen entries naming one 5 MiB DECORATE
// come to 70 MiB, past the file's bound for patch text, if each were read.
TEST(ZipArchiveSharedData, IsReadOnceHoweverManyEntriesNameIt) {
  HandZip zip;
  zip.Add("maps/MAP01.wad", MapWad("MAP01"));
  std::string decorate = "actor MyImp replaces DoomImp {}\n";
  // The bulk sits in a DECORATE comment, so the text is large but defines a single actor.
  decorate += "// " + std::string(5 << 20, 'x') + "\n";
  const std::size_t shared = zip.Add("decorate.txt", decorate);
  std::vector<std::size_t> entries{0};
  // The directory gets 15 entries: the map, then 14 records that point to the same local header.
  entries.insert(entries.end(), 14, shared);
  zip.Directory(entries);
  MemoryFile file(zip.bytes, kPath);
  MemoryFileStore store(kPath);
  std::vector<std::string> notes;
  RandomSource random;
  random.RandomState = 7;
  morvane::Run::Setup setup;
  // Only the notes matter here, so nothing needs to be written.
  setup.options.dry_run = true;
  setup.events.note = [&](const std::string&, const std::string& note) { notes.push_back(note); };
  morvane::Run run(file.Path(), random, std::move(setup));
  run.UseStore(store);
  WalkFile(file, run, OpenZipArchive);
  ASSERT_FALSE(notes.empty());
  // rfind with position 0 matches only at the start, so this asks whether the first note begins
  // with the text.
  EXPECT_EQ(notes[0].rfind("redefined by decorate.txt: 3001 ", 0), 0u) << notes[0];
  // Reading the text once for each entry would pass the bound and mark the set unreadable, which a
  // note would then say.
  for (const std::string& note : notes) {
    EXPECT_EQ(note.find("unreadable"), std::string::npos) << note;
  }
}

}  // namespace
}  // namespace morvane
