// ZIP archives through libzip: listing, extracting, replacing an entry and
// writing the archive anew, damaged archives and failing files.

#include "archive/libzip/zip_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive_signature.h"
#include "io/file_error.h"
#include "io/memory_file.h"
#include "support/failing_file.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::Get16;
using testing::Get32;
using testing::Set16;
using testing::Set32;
using testing::TextOf;
using testing::ZipEntryDraft;
using testing::ZipView;
using Kind = FileError::Kind;

// Opens archives built in memory and drives them through listing, extracting, replacing and
// writing, then parses the output with ViewZip to compare it with the input. SampleEntries gives
// the well-formed archive, and DamageBase the one that the damage table edits at byte offsets
// found by small record-locating helpers. Replace only registers new data: Extract goes on giving
// the old, WriteTo produces the result, and after that the archive is spent. Later tests put
// FailingFile in place of the input, the output or the replacement, and pass stop callbacks, to
// check which error reaches the caller.
constexpr char kArchivePath[] = "/maps/set.pk3";

// Text that deflate shrinks, but not to nothing.
std::string Filler(std::size_t size, unsigned seed) {
  // Words of "THINGS" and a number from 0 to 96, made until `size` is reached and then cut to it.
  // The same size and seed give the same text, so a test can call this again to get the expected
  // data. With seed 1 the state becomes 1103527590, its upper half is 16838, and 16838 % 97 is 57,
  // so the text begins "THINGS57 ".
  std::string out;
  std::uint32_t state = seed;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    out += "THINGS" + std::to_string((state >> 16) % 97) + ' ';
  }
  out.resize(size);
  return out;
}

// Bytes that deflate cannot shrink.
std::string Noise(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  std::uint32_t state = seed;
  for (char& c : out) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat in short cycles, which
    // deflate could find.
    c = static_cast<char>(state >> 24);
  }
  return out;
}

// The entries differ in what a rewrite might lose: method, comment, extra fields, time, host
// system and attributes. Tests refer to them by index (1 is the one usually replaced, 4 is
// extracted in the read-failure test), so their order matters. All times have even seconds, since
// a ZIP header's DOS time counts in steps of two.
std::vector<ZipEntryDraft> SampleEntries() {
  std::vector<ZipEntryDraft> entries(7);
  // A directory is an entry whose name ends in a slash. The upper 16 bits of the attributes hold
  // the Unix mode, here a directory with 0755.
  entries[0] = {.name = "maps/", .method = ZIP_CM_STORE, .attributes = 040755u << 16};
  // No method is named, and the replacing test expects this entry to be written deflated. Its
  // extra field goes into both headers.
  entries[1] = {.name = "maps/MAP01.wad",
                .data = Filler(5000, 1),
                .comment = "the first map",
                .extra_fields = {{0xcafe, "both-places"}},
                .mtime = testing::LocalTime(2021, 6, 15, 12, 34, 56)};
  // The same field id carries different data in the central and the local header, so copying one
  // header's fields over the other's would show.
  entries[2] = {
      .name = "maps/MAP02.wad",
      .data = Filler(3000, 2),
      .method = ZIP_CM_STORE,
      .extra_fields = {{0xbeef, "central", ZIP_FL_CENTRAL}, {0xbeef, "local", ZIP_FL_LOCAL}},
      .mtime = testing::LocalTime(1999, 12, 31, 23, 59, 58)};
  // Noise does not shrink, so the entry is stored.
  entries[3] = {.name = "textures/wall.png",
                .data = Noise(700, 3),
                .method = ZIP_CM_STORE,
                .comment = "a texture",
                .mtime = testing::LocalTime(2010, 1, 2, 3, 4, 6)};
  entries[4] = {.name = "sounds/door.ogg",
                .data = Filler(900, 4),
                .extra_fields = {{0x5455, std::string("\x01\x10\x20\x30\x40", 5)}},
                .mtime = testing::LocalTime(2003, 2, 1, 10, 20, 30),
                .attributes = 0100755u << 16};
  // The name, data and comment are UTF-8 outside ASCII, and the entry comes from a DOS host, whose
  // attributes sit in the low bits instead of a Unix mode in the high ones.
  entries[5] = {.name = "Карты/readme.txt",
                .data = "Привет\n",
                .comment = "комментарий",
                .mtime = testing::LocalTime(2024, 3, 3, 8, 0, 0),
                .opsys = ZIP_OPSYS_DOS,
                .attributes = 0x20};
  entries[6] = {
      .name = "MAPINFO", .data = Filler(400, 6), .mtime = testing::LocalTime(2022, 7, 7, 7, 7, 8)};
  return entries;
}

const std::string kArchiveComment = "Morvane test set";

// Built anew at each call, so a test may edit its copy.
Bytes SampleZip() { return testing::BuildZip(SampleEntries(), kArchiveComment); }

// Starts empty, as WriteTo refuses a file that holds bytes, and grows as it is written.
MemoryFile GrowingFile(std::string path = "/maps/set.pk3.new") {
  return MemoryFile({}, std::move(path), MemoryFile::Growth::kGrows);
}

// --- Where the records of an archive lie, for damaging them on purpose ---

std::size_t EndRecord(const Bytes& b) {
  // Scans back from the last place where a 22-byte end record fits, passing over the archive
  // comment: with the sample's 16-byte comment the record is 38 bytes from the end. The test for 0
  // stands before the decrement, so the unsigned position does not wrap.
  for (std::size_t at = b.size() - 22;; --at) {
    if (Get32(b, at) == 0x06054b50) return at;
    if (at == 0) throw std::logic_error("no end record");
  }
}
std::size_t CentralHeader(const Bytes& b, std::size_t entry) {
  // The end record holds the directory's offset at 16. Records have no index, so reaching one
  // means stepping over those before it.
  std::size_t at = Get32(b, EndRecord(b) + 16);
  for (std::size_t i = 0; i < entry; ++i) {
    // A record is 46 fixed bytes and then the name, extra fields and comment, whose lengths are at
    // 28, 30 and 32. One with a 14-byte name and nothing else takes 60 bytes.
    at += 46 + Get16(b, at + 28) + Get16(b, at + 30) + Get16(b, at + 32);
  }
  return at;
}
std::size_t CentralHeaderSize(const Bytes& b, std::size_t entry) {
  // The whole record, with its variable parts, for tests that move records about.
  const std::size_t at = CentralHeader(b, entry);
  return 46 + Get16(b, at + 28) + Get16(b, at + 30) + Get16(b, at + 32);
}
std::size_t LocalHeader(const Bytes& b, std::size_t entry) {
  // The central record keeps the offset of its local header at 42. The local header is found only
  // through it, so a test that changes this field changes what the helpers find next.
  return Get32(b, CentralHeader(b, entry) + 42);
}
std::size_t EntryData(const Bytes& b, std::size_t entry) {
  const std::size_t at = LocalHeader(b, entry);
  // The lengths are read from the local header itself, since its extra fields may differ in length
  // from the central record's.
  return at + 30 + Get16(b, at + 26) + Get16(b, at + 28);
}
// Sets a field that the local and the central header both hold.
void SetBoth32(Bytes& b, std::size_t entry, std::size_t local_at, std::size_t central_at,
               std::uint32_t v) {
  // The same field sits at different offsets in the two headers: the compressed size, for example,
  // at 18 in the local and 20 in the central. Changing both leaves the headers in agreement, so
  // the damage has to be noticed in some other way than by comparing them.
  Set32(b, LocalHeader(b, entry) + local_at, v);
  Set32(b, CentralHeader(b, entry) + central_at, v);
}

// --- Listing and extracting ---

TEST(ZipArchive, ListsEntriesWithSizesInCentralDirectoryOrder) {
  // Sizes are those of the unpacked data, whatever the entry's method, and only entry 0, whose
  // name ends in a slash, counts as a directory.
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  const auto entries = archive->Entries();
  const auto drafts = SampleEntries();
  // Stops here on a wrong count, as the loop indexes both lists.
  ASSERT_EQ(entries.size(), drafts.size());
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    EXPECT_EQ(entries[i].name, drafts[i].name);
    EXPECT_EQ(entries[i].size, static_cast<std::int64_t>(drafts[i].data.size()));
    EXPECT_EQ(entries[i].is_directory, i == 0) << drafts[i].name;
  }
}

TEST(ZipArchive, ListsTheCentralDirectoryOrderWhereTheDataLiesInAnother) {
  Bytes bytes =
      testing::BuildZip({{.name = "first", .data = "1"}, {.name = "second", .data = "22"}});
  // Swap the two central records; the data stays where it is.
  const std::size_t first = CentralHeader(bytes, 0), size = CentralHeaderSize(bytes, 0);
  // The two records may differ in length, so they are swapped by rotating the range that holds
  // both: the second record moves to the front and the first follows it. The end record's offset
  // and the local offsets stay right, as the total length does not change.
  std::rotate(bytes.begin() + first, bytes.begin() + first + size,
              bytes.begin() + first + size + CentralHeaderSize(bytes, 1));
  MemoryFile file(bytes, kArchivePath);
  const auto archive = OpenZipArchive(file);
  ASSERT_EQ(archive->Entries().size(), 2u);
  EXPECT_EQ(archive->Entries()[0].name, "second");
  EXPECT_EQ(archive->Entries()[1].name, "first");

  MemoryFile copy = GrowingFile();
  MemoryFile data(BytesOf("333"), "/tmp/new");
  // Index 1 now means "first", whose data lies first in the file. Choosing by the place of the
  // data would replace "second" instead.
  archive->Replace(1, data);
  archive->WriteTo(copy);
  const ZipView view = testing::ViewZip(copy.bytes());
  ASSERT_EQ(view.entries.size(), 2u);
  EXPECT_EQ(view.entries[0].name, "second");
  EXPECT_EQ(view.entries[0].data, "22");
  EXPECT_EQ(view.entries[1].name, "first");
  EXPECT_EQ(view.entries[1].data, "333");
}

TEST(ZipArchive, ExtractsStoredAndDeflatedEntries) {
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  const auto drafts = SampleEntries();
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    // Each entry gets an empty file of its own. The directory entry must give no bytes at all.
    MemoryFile out = GrowingFile("/tmp/entry");
    archive->Extract(i, out);
    EXPECT_EQ(TextOf(out.bytes()), drafts[i].data) << drafts[i].name;
  }
}

TEST(ZipArchive, ExtractGivesTheStoredDataAfterAReplace) {
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  MemoryFile data(BytesOf("new"), "/tmp/new");
  // The replacement waits for WriteTo, so extracting the same entry afterwards must still give
  // what the archive holds.
  archive->Replace(1, data);
  MemoryFile out = GrowingFile("/tmp/entry");
  archive->Extract(1, out);
  EXPECT_EQ(TextOf(out.bytes()), SampleEntries()[1].data);
}

TEST(ZipArchive, AnEmptyArchiveOpensWithNoEntriesAndIsWrittenAsItWas) {
  // The comment is part of the bytes compared, so an archive with no entries must keep it as well.
  const Bytes empty = testing::EmptyZip("nothing here");
  MemoryFile file(empty, kArchivePath);
  const auto archive = OpenZipArchive(file);
  EXPECT_TRUE(archive->Entries().empty());
  MemoryFile out = GrowingFile();
  archive->WriteTo(out);
  EXPECT_EQ(out.bytes(), empty);
}

// --- Writing ---

TEST(ZipArchive, WithoutReplacementsWritesTheFileByteForByte) {
  Bytes bytes = SampleZip();
  // Five bytes before the archive move all its records, so each stored offset has to grow by 5 for
  // the archive to stay valid.
  bytes.insert(bytes.begin(), 5, std::byte{'x'});  // a prefix libzip would drop
  // This offset is corrected before the loop, because CentralHeader starts from it and would
  // otherwise land five bytes too early. EndRecord itself searches by signature and needs no
  // stored offset.
  Set32(bytes, EndRecord(bytes) + 16, Get32(bytes, EndRecord(bytes) + 16) + 5);
  for (std::size_t i = 0; i < SampleEntries().size(); ++i) {
    // LocalHeader still reads the old offset here, and the new one is that plus 5.
    Set32(bytes, CentralHeader(bytes, i) + 42,
          static_cast<std::uint32_t>(LocalHeader(bytes, i) + 5));
  }
  MemoryFile file(bytes, kArchivePath);
  const auto archive = OpenZipArchive(file);
  MemoryFile out = GrowingFile();
  archive->WriteTo(out);
  // With nothing replaced, even bytes that belong to no entry must be kept.
  EXPECT_EQ(out.bytes(), bytes);
}

TEST(ZipArchive, ReplacingOneEntryKeepsEveryOtherEntryAndTheArchiveComment) {
  const Bytes input = SampleZip();
  const ZipView before = testing::ViewZip(input);
  MemoryFile file(input, kArchivePath);
  const auto archive = OpenZipArchive(file);
  // Longer than the 5000 bytes it replaces and made from another seed, so neither length nor
  // content can match the old data by chance.
  const std::string new_map = Filler(7000, 99);
  MemoryFile data(BytesOf(new_map), "/tmp/MAP01.wad");
  archive->Replace(1, data);
  MemoryFile out = GrowingFile();
  archive->WriteTo(out);

  const ZipView after = testing::ViewZip(out.bytes());
  EXPECT_EQ(after.comment, kArchiveComment);
  ASSERT_EQ(after.entries.size(), before.entries.size());
  for (std::size_t i = 0; i < before.entries.size(); ++i) {
    if (i == 1) continue;
    // Views are compared whole, the stored bytes included, so an entry that was unpacked and
    // packed again with another result would fail.
    EXPECT_EQ(after.entries[i], before.entries[i]) << before.entries[i].name;
  }
  // A copy, whose data fields are checked first and then set back to the old entry's, so that the
  // last comparison covers all the rest: name, comment, extra fields, time and attributes.
  testing::ZipEntryView replaced = after.entries[1];
  EXPECT_EQ(replaced.data, new_map);
  EXPECT_EQ(replaced.method, ZIP_CM_DEFLATE);
  EXPECT_LT(replaced.raw.size(), new_map.size());
  // All but the data is the entry's own.
  replaced.raw = before.entries[1].raw;
  replaced.data = before.entries[1].data;
  replaced.crc = before.entries[1].crc;
  EXPECT_EQ(replaced, before.entries[1]);
}

TEST(ZipArchive, ReplacedEntriesKeepTheirCompressionMethod) {
  std::vector<zip_int32_t> methods = {ZIP_CM_STORE, ZIP_CM_DEFLATE};
  // Whether bzip2 is there depends on how libzip was built; the second argument asks about
  // compressing, not only reading.
  if (zip_compression_method_supported(ZIP_CM_BZIP2, 1)) methods.push_back(ZIP_CM_BZIP2);
  for (const zip_int32_t method : methods) {
    SCOPED_TRACE(method);
    MemoryFile file(testing::BuildZip({{.name = "a.wad", .data = Filler(2000, 5), .method = method},
                                       {.name = "b.txt", .data = "b"}}),
                    kArchivePath);
    const auto archive = OpenZipArchive(file);
    const std::string new_data = Filler(3000, 7);
    MemoryFile data(BytesOf(new_data), "/tmp/a.wad");
    archive->Replace(0, data);
    MemoryFile out = GrowingFile();
    archive->WriteTo(out);
    const ZipView view = testing::ViewZip(out.bytes());
    EXPECT_EQ(view.entries[0].method, method);
    EXPECT_EQ(view.entries[0].data, new_data);
    // Only a stored entry has raw bytes equal to its data.
    if (method == ZIP_CM_STORE) {
      EXPECT_EQ(view.entries[0].raw, new_data);
    }
  }
}

TEST(ZipArchive, KeepsEntriesItCannotReadAsTheyAreStored) {
  std::vector<ZipEntryDraft> drafts = {
      {.name = "maps/MAP01.wad", .data = Filler(600, 1)},
      {.name = "secret.txt", .data = Filler(300, 2), .encryption = ZIP_EM_TRAD_PKWARE},
      {.name = "odd.bin", .data = Filler(300, 3), .method = ZIP_CM_STORE}};
  Bytes bytes = testing::BuildZip(drafts);
  // The method is at offset 8 in the local header and 10 in the central one. With both set to
  // implode the headers agree, and the entry is one the program cannot unpack.
  Set16(bytes, LocalHeader(bytes, 2) + 8, ZIP_CM_IMPLODE);
  Set16(bytes, CentralHeader(bytes, 2) + 10, ZIP_CM_IMPLODE);
  const ZipView before = testing::ViewZip(bytes);
  MemoryFile file(bytes, kArchivePath);
  const auto archive = OpenZipArchive(file);
  // Entry 0 is replaced so that the archive is really rebuilt around the two entries that cannot
  // be read.
  MemoryFile data(BytesOf("new map"), "/tmp/MAP01.wad");
  archive->Replace(0, data);
  MemoryFile out = GrowingFile();
  archive->WriteTo(out);
  const ZipView after = testing::ViewZip(out.bytes());
  ASSERT_EQ(after.entries.size(), 3u);
  EXPECT_EQ(after.entries[0].data, "new map");
  EXPECT_EQ(after.entries[1], before.entries[1]);
  EXPECT_EQ(after.entries[2], before.entries[2]);
  // Two empty views would also compare equal, so this makes sure there was stored data to keep.
  EXPECT_FALSE(after.entries[1].raw.empty());
}

// Engines and zip tools read an archive two of whose entries share a name:
// each is read and written by its place, and the others are copied as stored.
TEST(ZipArchive, EntriesThatShareANameAreEachReadAndWrittenInTheirPlace) {
  // The two pairs differ in data, and partly in method and comment, so taking one entry for its
  // namesake shows up.
  const Bytes bytes = testing::BuildZip(
      {{.name = "readme.txt", .data = "the first"},
       {.name = "maps/MAP01.wad", .data = Filler(900, 1)},
       {.name = "readme.txt", .data = "the second", .method = ZIP_CM_STORE},
       {.name = "maps/MAP01.wad", .data = Filler(1200, 2), .comment = "the later"}});
  const ZipView before = testing::ViewZip(bytes);
  MemoryFile file(bytes, kArchivePath);
  const auto archive = OpenZipArchive(file);
  std::vector<std::string> names;
  for (const ArchiveEntry& entry : archive->Entries()) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "maps/MAP01.wad", "readme.txt",
                                             "maps/MAP01.wad"}));
  // Extracting by index must give each namesake its own data, not the first or last of that name
  // twice.
  for (std::size_t i = 0; i < names.size(); ++i) {
    MemoryFile out = GrowingFile("/tmp/entry");
    archive->Extract(i, out);
    EXPECT_EQ(TextOf(out.bytes()), before.entries[i].data) << i;
  }
  const std::string new_map = Filler(1500, 3);
  MemoryFile data(BytesOf(new_map), "/tmp/MAP01.wad");
  // The later of the two maps is replaced. A lookup by name would find entry 1 first, and the loop
  // over the first three entries would then fail.
  archive->Replace(3, data);
  MemoryFile out = GrowingFile();
  archive->WriteTo(out);
  const ZipView after = testing::ViewZip(out.bytes());
  ASSERT_EQ(after.entries.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(after.entries[i], before.entries[i]) << i;
  EXPECT_EQ(after.entries[3].name, "maps/MAP01.wad");
  EXPECT_EQ(after.entries[3].comment, "the later");
  EXPECT_EQ(after.entries[3].data, new_map);
}

// A new archive whose directory reads back as libzip did not mean to write
// it: its reads change what was written, as a library that renamed an entry
// would have.
class ReadsBackOtherwise : public MemoryFile {
 public:
  // The file takes writes as usual and keeps them as they were given; `change_` alters only what a
  // reader gets to see.
  explicit ReadsBackOtherwise(std::function<void(std::span<std::byte>)> change)
      : MemoryFile({}, "/maps/set.pk3.new", Growth::kGrows), change_(std::move(change)) {}
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    const std::size_t got = MemoryFile::ReadAt(offset, out);
    // Only the bytes really read are passed on, as the rest of the buffer holds nothing from the
    // file. The change runs on each read by itself, so one that looks for a name finds it only
    // where a single read holds all of it.
    change_(out.first(got));
    return got;
  }

 private:
  std::function<void(std::span<std::byte>)> change_;
};

// WriteTo must read its own result back and compare the directory with the source's. The error is
// a write error, but it names the archive the user gave and not the new file.
TEST(ZipArchive, ARebuiltArchiveThatDoesNotReadBackWithItsEntriesIsRefused) {
  struct Case {
    const char* name;
    std::function<void(std::span<std::byte>)> change;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"an entry renamed",
       [](std::span<std::byte> bytes) {
         const std::string name = "maps/MAP02.wad";
         // Written as a sum so that a read shorter than the name skips the loop; a subtraction
         // would wrap round.
         for (std::size_t at = 0; at + name.size() <= bytes.size(); ++at) {
           if (TextOf(Bytes(bytes.begin() + at, bytes.begin() + at + name.size())) == name) {
             // Index 8 of "maps/MAP02.wad" is the 0, which gives the "maps/MAPX2.wad" of the
             // expected message.
             bytes[at + 8] = std::byte{'X'};
           }
         }
       },
       "The rebuilt archive would not list the entries as the archive does: entry 3 "
       "(\"maps/MAP02.wad\") would be named \"maps/MAPX2.wad\""},
      {"no directory at all",
       [](std::span<std::byte> bytes) { std::fill(bytes.begin(), bytes.end(), std::byte{0}); },
       "The rebuilt archive cannot be read back: it is not a ZIP archive, or it is cut short: it "
       "has no end record of a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(SampleZip(), kArchivePath);
    const auto archive = OpenZipArchive(file);
    MemoryFile data(BytesOf("new map"), "/tmp/MAP01.wad");
    archive->Replace(1, data);
    ReadsBackOtherwise out(c.change);
    try {
      archive->WriteTo(out);
      ADD_FAILURE() << "written";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), Kind::kWrite);
      EXPECT_EQ(error.path(), kArchivePath);
      EXPECT_EQ(error.reason(), c.reason);
    }
  }
}

// WriteTo uses the archive up even when it succeeds. The list of entries stays available, while
// further extracting or writing is a caller's mistake and gives a logic_error.
TEST(ZipArchive, IsSpentAfterItWasWritten) {
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  MemoryFile data(BytesOf("x"), "/tmp/x");
  archive->Replace(1, data);
  MemoryFile out = GrowingFile();
  archive->WriteTo(out);
  EXPECT_EQ(archive->Entries().size(), SampleEntries().size());
  MemoryFile again = GrowingFile();
  EXPECT_THROW(archive->Extract(1, again), std::logic_error);
  EXPECT_THROW(archive->WriteTo(again), std::logic_error);
}

TEST(ZipArchive, RefusesToWriteIntoAFileThatIsNotEmpty) {
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  MemoryFile out(BytesOf("old"), "/tmp/out", MemoryFile::Growth::kGrows);
  try {
    archive->WriteTo(out);
    FAIL() << "wrote into a file that held bytes";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), Kind::kWrite);
    // The check comes before the first write, so the old bytes are still there.
    EXPECT_EQ(TextOf(out.bytes()), "old");
  }
}

// --- Damaged archives ---

struct Damage {
  const char* name;
  // Edits a fresh copy of DamageBase in place.
  std::function<void(Bytes&)> apply;
  // The call that must throw. For kExtract and kReplace the archive has to open first, so damage
  // found too early fails the test as well.
  enum Stage { kOpen, kExtract, kReplace } stage;
  std::size_t entry;   // for kExtract and kReplace
  // An empty text is found in each message, so such a case checks only the kind, the path and the
  // form of the error.
  std::string reason;  // a part of the message
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

// Entries: 0 stored, 1 deflated, 2 encrypted, 3 deflated and large.
Bytes DamageBase() {
  // The table depends on these sizes and places: 800 and 4000 appear in its messages, and the
  // 300000 zeros pack so small that the last entry can serve as a bomb. The two map names have the
  // same length, so one can be written over the other without moving anything.
  return testing::BuildZip(
      {{.name = "maps/MAP01.wad", .data = Filler(800, 1), .method = ZIP_CM_STORE},
       {.name = "maps/MAP02.wad", .data = Filler(4000, 2)},
       {.name = "locked.wad", .data = Filler(200, 3), .encryption = ZIP_EM_TRAD_PKWARE},
       {.name = "zeros.lmp", .data = std::string(300000, '\0')}});
}

class DamagedArchive : public ::testing::TestWithParam<Damage> {};

// Runs one case up to its stage and expects the FileError there. Reaching the line after the stage
// means the damage went unnoticed.
TEST_P(DamagedArchive, IsReportedAsDamagedWithTheArchiveAndTheReason) {
  const Damage& damage = GetParam();
  Bytes bytes = DamageBase();
  damage.apply(bytes);
  MemoryFile file(bytes, kArchivePath);
  MemoryFile out = GrowingFile("/tmp/entry");
  try {
    const auto archive = OpenZipArchive(file);
    // For a kOpen case the line above should already have thrown.
    ASSERT_NE(damage.stage, Damage::kOpen) << "opened";
    const ArchiveEntry& entry = archive->Entries()[damage.entry];
    if (damage.stage == Damage::kExtract) {
      archive->Extract(damage.entry, out);
    } else {
      MemoryFile data(BytesOf("new"), "/tmp/new");
      // Replace must refuse by itself, before WriteTo is ever called.
      archive->Replace(damage.entry, data);
    }
    FAIL() << "no error for " << entry.name;
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), Kind::kDamaged) << error.what();
    EXPECT_EQ(error.path(), kArchivePath);
    EXPECT_NE(std::string(error.what()).find(kArchivePath), std::string::npos);
    // Called what it is, not a WAD file.
    EXPECT_TRUE(std::string(error.what())
                    .starts_with("The archive \"" + std::string(kArchivePath) + "\" is damaged: "))
        << error.what();
    // Only a part is looked for, so a case may leave out wording that comes after it.
    EXPECT_NE(error.EntryAndReason().find(damage.reason), std::string::npos)
        << error.EntryAndReason();
  }
  EXPECT_EQ(file.bytes(), bytes);  // nothing written into the archive
  // Never more out than the entry declares.
  if (damage.stage == Damage::kExtract) {
    // Offset 24 of the central record is the declared size. For the bomb it was set to 1000, so at
    // most 1000 of the 300000 bytes may have reached the output.
    EXPECT_LE(out.Size(),
              static_cast<std::int64_t>(Get32(bytes, CentralHeader(bytes, damage.entry) + 24)));
  }
}

// Cases at kOpen break the records that describe the archive, and those at kExtract the data or
// what is said about it. Encrypted entries and unknown methods are not broken, but are reported as
// damaged too, and only when they are used. `entry` has no effect for kOpen.
INSTANTIATE_TEST_SUITE_P(
    ZipArchive, DamagedArchive,
    ::testing::Values(
        Damage{"no_end_record", [](Bytes& b) { b.resize(EndRecord(b)); }, Damage::kOpen, 0,
               "not a ZIP archive"},
        Damage{"directory_offset_past_the_end",
               [](Bytes& b) {
                 Set32(b, EndRecord(b) + 16, static_cast<std::uint32_t>(b.size() + 100));
               },
               Damage::kOpen, 0, ""},
        Damage{"directory_offset_into_the_data", [](Bytes& b) { Set32(b, EndRecord(b) + 16, 40); },
               Damage::kOpen, 0, ""},
        Damage{"more_entries_than_the_directory_holds",
               [](Bytes& b) {
                 // The end record counts its entries twice, for this disk at 8 and for the whole
                 // archive at 10. Both say 5 where the directory holds 4, so they agree with each
                 // other but not with the directory.
                 Set16(b, EndRecord(b) + 8, 5);
                 Set16(b, EndRecord(b) + 10, 5);
               },
               Damage::kOpen, 0, ""},
        Damage{"split_over_several_files", [](Bytes& b) { Set16(b, EndRecord(b) + 4, 1); },
               Damage::kOpen, 0, "several files"},
        Damage{
            "local_header_offset_into_the_data",
            [](Bytes& b) {
              // The offset stays inside the file but points 3 bytes into the entry's data, where
              // no local header begins.
              Set32(b, CentralHeader(b, 1) + 42, static_cast<std::uint32_t>(EntryData(b, 1) + 3));
            },
            Damage::kOpen, 0, "entry \"maps/MAP02.wad\": its local header is missing or damaged"},
        Damage{"local_header_offset_past_the_end",
               [](Bytes& b) { Set32(b, CentralHeader(b, 3) + 42, 0x7fff0000); }, Damage::kOpen, 0,
               ""},
        Damage{"local_name_differs",
               [](Bytes& b) { b[LocalHeader(b, 1) + 30 + 5] = std::byte{'X'}; }, Damage::kOpen, 0,
               "does not match the archive's directory"},
        // A name two entries share hides no local header that does not match.
        Damage{"shared_name_and_local_name_differs",
               [](Bytes& b) {
                 // Entry 1 takes the name of entry 0, so a check that looked entries up by name
                 // could compare the wrong pair.
                 testing::SetEntryName(b, 1, "maps/MAP01.wad");
                 // The name begins at 30 in the local header, so this changes its sixth letter,
                 // the M of MAP, and leaves the directory's copy alone.
                 b[LocalHeader(b, 1) + 30 + 5] = std::byte{'X'};
               },
               Damage::kOpen, 0, "does not match the archive's directory"},
        Damage{
            "shared_name_and_local_header_offset_into_the_data",
            [](Bytes& b) {
              testing::SetEntryName(b, 1, "maps/MAP01.wad");
              // This time the first of the two namesakes is broken, so the check may not be
              // content with finding a sound entry of that name.
              Set32(b, CentralHeader(b, 0) + 42, static_cast<std::uint32_t>(EntryData(b, 0) + 3));
            },
            Damage::kOpen, 0, "entry \"maps/MAP01.wad\": its local header is missing or damaged"},
        Damage{"compressed_size_past_the_directory",
               [](Bytes& b) { SetBoth32(b, 1, 18, 20, 0x00ffffff); }, Damage::kOpen, 0, ""},
        Damage{"flipped_data_byte", [](Bytes& b) { b[EntryData(b, 0) + 100] ^= std::byte{1}; },
               Damage::kExtract, 0,
               "entry \"maps/MAP01.wad\": its data does not match its checksum (CRC)"},
        Damage{
            "flipped_crc",
            [](Bytes& b) { SetBoth32(b, 1, 14, 16, Get32(b, CentralHeader(b, 1) + 16) ^ 0x100); },
            Damage::kExtract, 1, "entry \"maps/MAP02.wad\": its data does not match its checksum"},
        Damage{"damaged_deflate_stream",
               [](Bytes& b) {
                 // In deflate the first three bits of a block give its last-block flag and its
                 // type. With all bits set the type is 3, which the format reserves, so unpacking
                 // fails at once.
                 for (std::size_t i = 0; i < 16; ++i) b[EntryData(b, 1) + i] = std::byte{0xff};
               },
               Damage::kExtract, 1, "entry \"maps/MAP02.wad\": its compressed data is damaged"},
        Damage{"encrypted_extract", [](Bytes&) {}, Damage::kExtract, 2,
               "entry \"locked.wad\": it is encrypted"},
        Damage{"encrypted_replace", [](Bytes&) {}, Damage::kReplace, 2,
               "entry \"locked.wad\": it is encrypted"},
        Damage{"unknown_method_extract",
               [](Bytes& b) {
                 // Both headers name the method, and the archive still opens: the unknown method
                 // is an error only when the entry is extracted.
                 Set16(b, LocalHeader(b, 1) + 8, ZIP_CM_IMPLODE);
                 Set16(b, CentralHeader(b, 1) + 10, ZIP_CM_IMPLODE);
               },
               Damage::kExtract, 1,
               "entry \"maps/MAP02.wad\": it is compressed with the implode method, which this "
               "program cannot read"},
        Damage{"unknown_method_replace",
               [](Bytes& b) {
                 // This method is reported by its number, unlike implode, which has a name in the
                 // message.
                 Set16(b, LocalHeader(b, 1) + 8, 77);
                 Set16(b, CentralHeader(b, 1) + 10, 77);
               },
               Damage::kReplace, 1,
               "entry \"maps/MAP02.wad\": it is compressed with method 77, which this program "
               "cannot write"},
        Damage{"declares_less_than_it_holds",  // a zip bomb
               [](Bytes& b) { SetBoth32(b, 3, 22, 24, 1000); }, Damage::kExtract, 3,
               "entry \"zeros.lmp\": it holds more than the 1000 bytes its directory declares"},
        Damage{"declares_more_than_it_holds", [](Bytes& b) { SetBoth32(b, 1, 22, 24, 5000); },
               Damage::kExtract, 1,
               "entry \"maps/MAP02.wad\": it ends after 4000 of its 5000 bytes"},
        Damage{"stored_without_data", [](Bytes& b) { SetBoth32(b, 0, 18, 20, 0); },
               Damage::kExtract, 0, "entry \"maps/MAP01.wad\": it ends after 0 of its 800 bytes"},
        Damage{"empty_file", [](Bytes& b) { b.clear(); }, Damage::kOpen, 0, "the file is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZipArchive, EveryCutOfAValidArchiveIsRefusedAsDamaged) {
  const Bytes whole = DamageBase();
  // Stops one byte short of the whole archive, the only length that may open. The base has no
  // comment, so the end record finishes the file and even the longest cut breaks it.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    MemoryFile file(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)),
                    kArchivePath);
    try {
      OpenZipArchive(file);
      ADD_FAILURE() << "opened the first " << length << " bytes";
    } catch (const FileError& error) {
      // Cutting at any length must count as damage, not as a failed read.
      EXPECT_EQ(error.kind(), Kind::kDamaged) << length;
      EXPECT_EQ(error.path(), kArchivePath);
    }
  }
}

// --- Failing files and stopping ---

using testing::FailingFile;
using testing::Fault;

// A growing file whose writes fail once `limit` bytes have landed, or whose
// Flush fails.
FailingFile FailingOut(std::int64_t limit, bool flush_fails = false) {
  // One fault at a time: where the flush is to fail, `limit` is not used and the writes go
  // through.
  const Fault fault = flush_fails ? Fault{.kind = Fault::Kind::kFlushFails}
                                  : Fault{.kind = Fault::Kind::kDiskFull, .room = limit};
  return FailingFile({}, "/maps/set.pk3.new", fault, FailingFile::Growth::kGrows);
}

// An archive whose reads fail at the `fail_at`-th call, counting from 1.
FailingFile FailingIn(Bytes bytes, int fail_at) {
  return FailingFile(std::move(bytes), kArchivePath,
                     {.kind = Fault::Kind::kReadFails, .call = fail_at});
}

std::int64_t WrittenSize(const Bytes& input) {
  // Makes the same replacement as the test that follows, so that the size it measures is the one
  // the test will reach.
  MemoryFile file(input, kArchivePath);
  const auto archive = OpenZipArchive(file);
  MemoryFile data(BytesOf("new map"), "/tmp/new");
  archive->Replace(1, data);
  MemoryFile out = GrowingFile();
  archive->WriteTo(out);
  return out.Size();
}

TEST(ZipArchive, AWriteThatFailsAtAnyPointGivesItsWriteError) {
  // Kept small, because the test writes the archive again for each byte of its size.
  const Bytes input =
      testing::BuildZip({{.name = "a.txt", .data = Filler(300, 1)},
                         {.name = "maps/MAP01.wad", .data = Filler(900, 2)},
                         {.name = "b.png", .data = Noise(200, 3), .method = ZIP_CM_STORE}},
                        "comment");
  const std::int64_t size = WrittenSize(input);
  // libzip writes a header again after its data, so a limit of `size` fails
  // too; a limit past every write leaves the Flush to fail.
  for (std::int64_t limit = 0; limit <= size + 1000; limit += limit < size ? 1 : 1000) {
    // The limits run 0, 1, 2 and so on up to `size`, then jump by 1000. For a size of 500 they end
    // with 499, 500 and 1500; only the last is above the size, so it alone tests the flush, and
    // 2500 ends the loop.
    const bool flush_fails = limit > size;
    MemoryFile file(input, kArchivePath);
    const auto archive = OpenZipArchive(file);
    MemoryFile data(BytesOf("new map"), "/tmp/new");
    archive->Replace(1, data);
    FailingFile out = FailingOut(limit, flush_fails);
    try {
      archive->WriteTo(out);
      ADD_FAILURE() << "wrote with a limit of " << limit;
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), Kind::kWrite) << limit << ": " << error.what();
      // The path is the new file's, since that is the file that failed.
      EXPECT_EQ(error.path(), "/maps/set.pk3.new");
      EXPECT_EQ(error.reason(), flush_fails ? "Input/output error" : "No space left on device");
    }
  }
}

TEST(ZipArchive, ACopyThatFailsGivesItsWriteError) {
  // No entry is replaced here, so WriteTo copies the archive as it is. The limits make it fail at
  // the first byte, after one byte and at the last one.
  const Bytes input = SampleZip();
  for (const std::int64_t limit :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t(input.size() - 1)}) {
    MemoryFile file(input, kArchivePath);
    const auto archive = OpenZipArchive(file);
    FailingFile out = FailingOut(limit);
    EXPECT_THROW(archive->WriteTo(out), FileError);
  }
  MemoryFile file(input, kArchivePath);
  // The size passed here plays no part; all writes succeed and only the flush fails.
  FailingFile out = FailingOut(1 << 20, true);
  try {
    OpenZipArchive(file)->WriteTo(out);
    ADD_FAILURE() << "a failed flush went unseen";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), Kind::kWrite);
  }
}

TEST(ZipArchive, AReadThatFailsAtAnyPointGivesItsReadError) {
  const Bytes input = SampleZip();
  // No number of reads is assumed. The failing read moves one further with each round, until a
  // round finishes without meeting it.
  for (int fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    // Each round needs a new file, since the count of reads belongs to the file.
    FailingFile file = FailingIn(input, fail_at);
    MemoryFile out = GrowingFile();
    try {
      const auto archive = OpenZipArchive(file);
      MemoryFile data(BytesOf("new map"), "/tmp/new");
      archive->Replace(1, data);
      MemoryFile entry = GrowingFile("/tmp/entry");
      // An extract stands between replacing and writing, so the rounds also cover the reads it
      // makes.
      archive->Extract(4, entry);
      archive->WriteTo(out);
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), Kind::kRead) << error.what();
      EXPECT_EQ(error.path(), kArchivePath);
      continue;
    }
    // Reached only when nothing was thrown. If the file had counted `fail_at` reads or more, the
    // fault did occur and was swallowed on the way.
    EXPECT_LT(file.disk().reads(), fail_at) << "the failing read went unseen";
    EXPECT_EQ(testing::ViewZip(out.bytes()).entries[1].data, "new map");
    break;
  }
}

TEST(ZipArchive, AReplacementThatCannotBeReadGivesItsReadError) {
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  FailingFile data = FailingIn(BytesOf(Filler(100000, 1)), 2);
  // Outside the try block on purpose of the check: replacing must not fail yet, and the bad read
  // has to come up during WriteTo.
  archive->Replace(1, data);
  MemoryFile out = GrowingFile();
  try {
    archive->WriteTo(out);
    FAIL() << "wrote";
  } catch (const FileError& error) {
    // Reading the replacement fails in the middle of writing the archive, but the error must still
    // say that a read failed.
    EXPECT_EQ(error.kind(), Kind::kRead);
  }
}

TEST(ZipArchive, StopEndsTheWritingWithInterrupted) {
  // Without a replacement the file is copied, and with one it is rebuilt; both ways must ask the
  // callback.
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    MemoryFile file(SampleZip(), kArchivePath);
    const auto archive = OpenZipArchive(file);
    MemoryFile data(BytesOf("x"), "/tmp/x");
    if (replace) archive->Replace(1, data);
    MemoryFile out = GrowingFile();
    try {
      archive->WriteTo(out, [] { return true; });
      FAIL() << "not stopped";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), Kind::kInterrupted);
      // The error names the archive being worked on, not the new file.
      EXPECT_EQ(error.path(), kArchivePath);
    }
  }
}

TEST(ZipArchive, StopIsHeardSoonInsideALargeEntry) {
  // Noise of 4 MiB, far more than the limit below, so that stopping only between entries would
  // come too late.
  const std::string large = Noise(4 << 20, 8);
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    MemoryFile file(testing::BuildZip({{.name = "big.wad", .data = large, .method = ZIP_CM_STORE},
                                       {.name = "small.txt", .data = "s"}}),
                    kArchivePath);
    const auto archive = OpenZipArchive(file);
    MemoryFile data(BytesOf(large), "/tmp/big.wad");
    if (replace) archive->Replace(0, data);
    MemoryFile out = GrowingFile();
    constexpr std::int64_t kStopAt = 1 << 20;
    int asked = 0;
    EXPECT_THROW(archive->WriteTo(out,
                                  [&] {
                                    ++asked;
                                    // The answer depends on what has landed in the output, so it
                                    // turns true at the first question after 1 MiB.
                                    return out.Size() >= kStopAt;
                                  }),
                 FileError);
    EXPECT_GE(out.Size(), kStopAt);
    // At most 128 KiB may follow before the stop is heard: the output must stay below 1179648
    // bytes.
    EXPECT_LT(out.Size(), kStopAt + 128 * 1024);
    // Shows that the callback is asked again and again within the entry, not once at its start.
    EXPECT_GT(asked, 10);
  }
}

TEST(ZipArchive, AStopCallbackThatThrowsPassesItsErrorOn) {
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  MemoryFile data(BytesOf("x"), "/tmp/x");
  archive->Replace(1, data);
  MemoryFile out = GrowingFile();
  // The exception has to come out of WriteTo to the caller. The lambda names its return type
  // because its body has no return statement, and it would otherwise return void.
  EXPECT_THROW(archive->WriteTo(out, []() -> bool { throw std::runtime_error("signal"); }),
               std::runtime_error);
}

TEST(ZipArchive, WritesWhenStopNeverAnswersTrue) {
  MemoryFile file(SampleZip(), kArchivePath);
  const auto archive = OpenZipArchive(file);
  MemoryFile data(BytesOf("x"), "/tmp/x");
  archive->Replace(1, data);
  MemoryFile out = GrowingFile();
  int asked = 0;
  // `asked` counts up from 1, so the comparison is false each time: the lambda counts the
  // questions and lets the writing go on.
  archive->WriteTo(out, [&] { return ++asked < 0; });
  EXPECT_GT(asked, 0);
  EXPECT_EQ(testing::ViewZip(out.bytes()).entries[1].data, "x");
}

// --- Telling an archive by its content ---

TEST(LooksLikeZipArchive, KnowsALocalHeaderAndAnEmptyArchiveByTheirFirstBytes) {
  struct Case {
    Bytes bytes;
    bool zip;
  };
  // Only the signatures that can begin a whole archive count: a local header, or the end record of
  // an empty one. A central header or another PK signature does not, and a file too short for four
  // bytes gives false, not an error.
  const Case cases[] = {
      {SampleZip(), true},
      {testing::EmptyZip(), true},
      {BytesOf(std::string("PK\3\4", 4)), true},
      {BytesOf("PWAD\0\0\0\0\0\0\0\0"), false},
      {BytesOf("IWAD"), false},
      {BytesOf(std::string("PK\1\2 central", 12)), false},
      {BytesOf(std::string("PK\7\x08", 4)), false},
      {BytesOf("PK\3"), false},
      {{}, false},
  };
  for (const Case& c : cases) {
    // The name has no telling ending, so only the content can decide.
    MemoryFile file(c.bytes, "/maps/any.name");
    EXPECT_EQ(LooksLikeZipArchive(file), c.zip) << TextOf(c.bytes).substr(0, 8);
  }
}

}  // namespace
}  // namespace morvane
