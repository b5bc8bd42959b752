// One reading of a file's patches through its containers: what each kind of
// container names a patch and its includes, what makes the set unreadable,
// and the bytes read once however many entries name them.

#include "inputs/patch_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/zip_container.h"
#include "container/lone_file.h"
#include "io/memory_file.h"
#include "support/fake_archive.h"
#include "support/wad_builder.h"
#include "wad/opened_wad.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::WadBuilder;

// What the report would say of the set: the redefinitions by source, the
// unreadable patches, then the readers' notes.
std::vector<std::string> Lines(const RedefinedTypes& redefined) {
  std::vector<std::string> lines = DescribeRedefinitions(redefined);
  for (const std::string& note : redefined.notes()) lines.push_back("note: " + note);
  return lines;
}

std::vector<std::string> ReadWad(const Bytes& bytes, const std::string& where = {}) {
  MemoryFile file(bytes, "/maps/x.wad");
  OpenedWad wad(file, where);
  RedefinedTypes redefined;
  PatchReading reading(redefined, "/maps/x.wad");
  reading.ReadPatchLumps(wad.directory);
  return Lines(redefined);
}

void SetLump(Bytes& wad, std::size_t index, std::int64_t offset, std::int64_t size) {
  const std::size_t entry = testing::Get32(wad, 8) + 16 * index;
  testing::Set32(wad, entry, static_cast<std::uint32_t>(offset));
  testing::Set32(wad, entry + 4, static_cast<std::uint32_t>(size));
}

const std::string kUnreadable = "; every listed type counts as redefined";

TEST(PatchReading, AWadsPatchLumpsAreReadInOrderWithTheirIncludesByLumpName) {
  WadBuilder builder;
  builder.Add("DECORATE", BytesOf("#include \"actors\"\nactor A replaces Zombieman {}\n"));
  builder.Add("ACTORS", BytesOf("actor B replaces ShotgunGuy {}\n"));
  builder.Add("zscript", BytesOf("class C : Actor replaces DoomImp {}\n"));
  builder.Add("DECORATE", BytesOf("#include \"ACTORSXYZ\"\n"));  // nine letters: no lump
  EXPECT_EQ(ReadWad(builder.Build()),
            (std::vector<std::string>{
                "actors: 9 (actor B replaces ShotgunGuy)",
                "DECORATE: 3004 (actor A replaces Zombieman)",
                "zscript: 3001 (class C replaces DoomImp)",
                "note: DECORATE: include \"ACTORSXYZ\" passed over (no such file)",
            }));
}

TEST(PatchReading, AWadInAnArchiveNamesItsPatchesAfterTheEntry) {
  WadBuilder builder;
  builder.Add("DECORATE", BytesOf("actor A replaces Zombieman {}\n"));
  EXPECT_EQ(
      ReadWad(builder.Build(), "maps/MAP01.wad"),
      (std::vector<std::string>{"maps/MAP01.wad DECORATE: 3004 (actor A replaces Zombieman)"}));
}

TEST(PatchReading, ALumpThatCannotBeReadWholeMakesTheSetUnreadable) {
  struct Row {
    const char* what;
    std::int64_t offset, size;  // of the DEHACKED lump; -1: as built
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"past the end",
       12,
       4000,
       {"DEHACKED: unreadable (the lump lies outside the file)" + kUnreadable}},
      {"at a negative offset",
       -4,
       10,
       {"DEHACKED: unreadable (the lump lies outside the file)" + kUnreadable}},
      {"of a negative size",
       12,
       -10,
       {"DEHACKED: unreadable (the lump lies outside the file)" + kUnreadable}},
      {"too large to read",
       12,
       (16 << 20) + 1,
       {"DEHACKED: unreadable (16777217 bytes, over the 16 MiB a patch may have)" + kUnreadable}},
      // An empty lump is no patch, wherever it says it lies.
      {"empty", -4, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WadBuilder builder;
    builder.Add("DEHACKED", BytesOf("Thing 1\nHit points = 5\n"));
    Bytes wad = builder.Build();
    SetLump(wad, 0, row.offset, row.size);
    EXPECT_EQ(ReadWad(wad), row.lines);
  }
}

TEST(PatchReading, BytesThatSeveralEntriesNameAreReadOnceInOneWad) {
  WadBuilder builder;
  builder.Add("DECORATE", BytesOf(std::string("actor A\0", 8)));
  builder.AddSharing("DECORATE", 0);
  // Read once: one line, where reading each entry would give two.
  EXPECT_EQ(ReadWad(builder.Build()),
            (std::vector<std::string>{
                "DECORATE: unreadable (a NUL byte at offset 7, so it is no text)" + kUnreadable}));

  // Read as the other kind of lump, the same bytes are another reading.
  WadBuilder both;
  both.Add("DECORATE", BytesOf(std::string("actor A\0", 8)));
  both.AddSharing("ZSCRIPT", 0);
  EXPECT_EQ(ReadWad(both.Build()),
            (std::vector<std::string>{
                "DECORATE: unreadable (a NUL byte at offset 7, so it is no text)" + kUnreadable,
                "ZSCRIPT: unreadable (a NUL byte at offset 7, so it is no text)" + kUnreadable}));
}

TEST(PatchReading, TheSameBytesInTwoWadsAreReadInEach) {
  WadBuilder builder;
  builder.Add("DECORATE", BytesOf(std::string("actor A\0", 8)));
  const Bytes bytes = builder.Build();
  MemoryFile first_file(bytes, "/tmp/1"), second_file(bytes, "/tmp/2");
  OpenedWad first(first_file, "a.wad"), second(second_file, "b.wad");
  RedefinedTypes redefined;
  PatchReading reading(redefined, "/maps/x.pk3");
  reading.ReadPatchLumps(first.directory);
  reading.ReadPatchLumps(second.directory);
  EXPECT_EQ(
      Lines(redefined),
      (std::vector<std::string>{
          "a.wad DECORATE: unreadable (a NUL byte at offset 7, so it is no text)" + kUnreadable,
          "b.wad DECORATE: unreadable (a NUL byte at offset 7, so it is no text)" + kUnreadable}));
}

// An archive of these entries; the damaged ones fail their checksum.
struct Archived {
  Archived(const std::vector<std::pair<std::string, std::string>>& entries,
           const std::vector<std::string>& damaged = {}) {
    testing::ArchiveFixture fixture;
    for (const auto& [name, text] : entries) {
      fixture.Add(name, BytesOf(text),
                  std::find(damaged.begin(), damaged.end(), name) != damaged.end());
    }
    archive.items = fixture.items;
    for (const auto& item : fixture.items) archive.entries.push_back(item.entry);
  }
  std::vector<std::string> ReadRoot() {
    RedefinedTypes redefined;
    PatchReading reading(redefined, "/maps/x.pk3");
    for (std::size_t i = 0; i < zip.EntryCount(); ++i) {
      const std::optional<std::string_view> stem = zip.LumpName(i);
      if (!stem) continue;
      if (const std::optional<PatchLump> kind = PatchLumpOfName(*stem)) {
        reading.ReadPatchLump(zip, i, *kind);
      }
    }
    return Lines(redefined);
  }
  testing::FakeArchive archive;
  MemoryFile file{BytesOf("PK\3\4"), "/maps/x.pk3"};
  ZipContainer zip{file, archive};
};

TEST(PatchReading, AnArchivesRootPatchesIncludeEntriesByTheirFullNames) {
  Archived archived({{"decorate.txt", "#include \"Actors/A.txt\"\nactor A replaces Zombieman {}\n"},
                     {"actors/a.txt", "actor B replaces ShotgunGuy {}\n"},
                     {"actors/", ""},
                     {"zscript.zs", "#include \"actors\"\n"},
                     {"readme.txt", "actor C replaces DoomImp {}\n"}});
  EXPECT_EQ(archived.ReadRoot(),
            (std::vector<std::string>{
                "Actors/A.txt: 9 (actor B replaces ShotgunGuy)",
                "decorate.txt: 3004 (actor A replaces Zombieman)",
                "note: zscript.zs: include \"actors\" passed over (no such file)",
            }));
}

TEST(PatchReading, AnArchiveEntryThatCannotBeTakenOutMakesTheSetUnreadable) {
  Archived archived({{"dehacked.deh", "Thing 1\n"},
                     {"DECORATE", "#include \"broken.txt\"\n"},
                     {"broken.txt", "actor B replaces ShotgunGuy {}\n"}},
                    {"dehacked.deh", "broken.txt"});
  EXPECT_EQ(
      archived.ReadRoot(),
      (std::vector<std::string>{
          "dehacked.deh: unreadable (its data does not match its checksum (CRC))" + kUnreadable,
          "broken.txt: unreadable (its data does not match its checksum (CRC))" + kUnreadable}));
}

TEST(PatchReading, APatchFileIncludesFilesItsOpenerOpensEachTime) {
  const std::map<std::string, std::string> files = {
      {"a.deh",
       "Patch File for DeHackEd v3.0\nINCLUDE b.deh\nINCLUDE b.deh\nINCLUDE missing.deh\n"},
      {"b.deh", "Thing 2 (Trooper)\nID # = 3004\n"},
  };
  std::map<std::string, int> opens;
  const LoneFile::Opener open = [&](const std::string& name) -> std::unique_ptr<RandomAccessFile> {
    ++opens[name];
    const auto it = files.find(name);
    if (it == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(BytesOf(it->second), "/patches/" + name);
  };
  RedefinedTypes redefined;
  PatchReading reading(redefined, "--dehacked");
  LoneFile file(open("a.deh"), "a.deh", open);
  reading.ReadPatchFile(file);
  EXPECT_EQ(Lines(redefined), (std::vector<std::string>{
                                  "b.deh: 3004 (Thing 2, ZombieMan)",
                                  "note: a.deh: include \"missing.deh\" passed over (no such file)",
                              }));
  // No place is known for a file beside the maps: each include reads it.
  EXPECT_EQ(opens, (std::map<std::string, int>{{"a.deh", 1}, {"b.deh", 2}, {"missing.deh", 1}}));
}

}  // namespace
}  // namespace morvane
