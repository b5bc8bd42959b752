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

// Includes in an archive as GZDoom follows them: by full name, else by a
// root entry's short name (CheckNumForFullName with its fallback), in
// DECORATE, MAPINFO and ZSCRIPT alike; ZSCRIPT's "./" and "../" from the
// including entry's folder; a DEHACKED lump's INCLUDE by full name, else by
// base name, with one note where none is found; as many includes as there
// are; too deep is unreadable; a cycle told as one.
struct IncludeRow {
  const char* what;
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> lines;
};

std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// d0.txt includes d1.txt, and so on to d17.txt, which replaces the imp.
std::vector<std::pair<std::string, std::string>> Chain() {
  std::vector<std::pair<std::string, std::string>> entries = {
      {"decorate.txt", "#include \"d0.txt\"\n"}};
  for (int i = 0; i < 18; ++i) {
    entries.emplace_back("d" + std::to_string(i) + ".txt",
                         i == 17 ? "actor Deep replaces DoomImp {}\n"
                                 : "#include \"d" + std::to_string(i + 1) + ".txt\"\n");
  }
  return entries;
}

const std::vector<IncludeRow> kIncludeRows = {
    {"DECORATE by a root entry's short name",
     {{"decorate.txt", "#include \"monsters\"\n"},
      {"monsters.txt", "actor M replaces DoomImp {}\n"}},
     {"monsters: 3001 (actor M replaces DoomImp)"}},
    {"MAPINFO by a root entry's short name",
     {{"mapinfo.txt", "include ednums\n"}, {"ednums.txt", "DoomEdNums { 3004 = Foo }\n"}},
     {"ednums: 3004 (DoomEdNums: Foo)"}},
    {"ZSCRIPT by a root entry's short name",
     {{"zscript.zs", "#include \"classes\"\n"},
      {"classes.zs", "class C : Actor replaces Demon {}\n"}},
     {"classes: 3002 (class C replaces Demon)"}},
    {"ZSCRIPT from the including entry's folder",
     {{"zscript.zs", "#include \"zs/main.zs\"\n"},
      {"zs/main.zs", "#include \"./imp.zs\"\n#include \"../base.zs\"\n#include \"../../x.zs\"\n"},
      {"zs/imp.zs", "class I : Actor replaces DoomImp {}\n"},
      {"base.zs", "class B : Actor replaces Demon {}\n"}},
     {"zs/imp.zs: 3001 (class I replaces DoomImp)", "base.zs: 3002 (class B replaces Demon)",
      "note: zs/main.zs: include \"../../x.zs\" passed over (no such file)"}},
    {"ZSCRIPT from the including entry's folder under the common folder",
     {{"mymod/zscript.zs", "#include \"./actors/imp.zs\"\n#include \"actors/imp2.zs\"\n"},
      {"mymod/actors/imp.zs", "class I : Actor replaces DoomImp {}\n"},
      {"mymod/actors/imp2.zs", "class J : Actor replaces Demon {}\n"}},
     {"mymod/actors/imp.zs: 3001 (class I replaces DoomImp)",
      "actors/imp2.zs: 3002 (class J replaces Demon)"}},
    {"a DEHACKED lump's INCLUDE by full name",
     {{"dehacked.deh", "INCLUDE actors/imp.deh\n"}, {"actors/imp.deh", "Thing 12\nSpeed = 1\n"}},
     {"actors/imp.deh: 3001 (Thing 12, DoomImp)"}},
    {"a DEHACKED lump's INCLUDE by base name",
     {{"dehacked.deh", "INCLUDE extra/imp.deh\n"}, {"imp.txt", "Thing 12\nSpeed = 1\n"}},
     {"extra/imp.deh: 3001 (Thing 12, DoomImp)"}},
    {"a DEHACKED lump's INCLUDEs that find nothing, one note",
     {{"dehacked.deh", "INCLUDE a.deh\nINCLUDE b.deh\nINCLUDE NOTEXT c.deh\n"}},
     {"note: dehacked.deh: include \"a.deh\" passed over (no such file)"}},
    {"past 256 includes, every one is read",
     {{"decorate.txt", Repeated("#include \"a.txt\"\n", 299) + "#include \"b.txt\"\n"},
      {"a.txt", "actor A {}\n"},
      {"b.txt", "actor B replaces DoomImp {}\n"}},
     {"b.txt: 3001 (actor B replaces DoomImp)"}},
    {"past 16 levels, unreadable",
     Chain(),
     {"d16.txt: unreadable (included 17 deep, past the 16 levels read)" + kUnreadable}},
    {"a cycle through two entries",
     {{"decorate.txt", "#include \"b.txt\"\n"},
      {"b.txt", "#include \"decorate.txt\"\nactor X replaces DoomImp {}\n"}},
     {"b.txt: 3001 (actor X replaces DoomImp)",
      "note: b.txt: include \"decorate.txt\" passed over (a cycle: decorate.txt \u2192 b.txt "
      "\u2192 decorate.txt)"}},
};

TEST(PatchReading, IncludesInAnArchiveAreFollowedAsGzdoomFollowsThem) {
  for (const IncludeRow& row : kIncludeRows) {
    SCOPED_TRACE(row.what);
    Archived archived(row.entries);
    EXPECT_EQ(archived.ReadRoot(), row.lines);
  }
}

// A --dehacked patch's INCLUDE names a file in the patch's own folder, as
// GZDoom's DoInclude looks first, or in the working folder, as the Boom
// family and Woof look: where both hold one, both are read.
TEST(PatchReading, APatchFileIncludesFromItsOwnFolderAndTheWorkingOne) {
  const std::map<std::string, std::string> files = {
      {"patches/a.deh", "Patch File for DeHackEd v3.0\nINCLUDE b.deh\nINCLUDE c.deh\n"},
      {"patches/b.deh", "Thing 2 (Trooper)\nID # = 3004\n"},
      {"b.deh", "Thing 12\nSpeed = 1\n"},
      {"c.deh", "Thing 3\nSpeed = 1\n"},
  };
  const LoneFile::Opener open = [&](const std::string& name) -> std::unique_ptr<RandomAccessFile> {
    const auto it = files.find(name);
    if (it == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(BytesOf(it->second), "/work/" + name);
  };
  RedefinedTypes redefined;
  PatchReading reading(redefined, "--dehacked");
  LoneFile file(open("patches/a.deh"), "patches/a.deh", open);
  reading.ReadPatchFile(file);
  EXPECT_EQ(Lines(redefined), (std::vector<std::string>{
                                  "b.deh: 3004 (Thing 2, ZombieMan), 3001 (Thing 12, DoomImp)",
                                  "c.deh: 9 (Thing 3, ShotgunGuy)",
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
