// A container's lookups by name, as engines look lumps up: the last entry of
// a name wins, in any letter case unless asked exactly; each format names
// its entries its own way.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip_container.h"
#include "container/entry_container.h"
#include "container/lone_file.h"
#include "io/memory_file.h"
#include "support/fake_archive.h"
#include "support/wad_builder.h"
#include "text/ascii_words.h"
#include "wad/wad_directory.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::WadBuilder;

// A WAD's lumps, by their eight bytes of name.
std::unique_ptr<MemoryFile> WadOf(const std::vector<std::string>& names) {
  WadBuilder builder;
  for (const std::string& name : names) builder.Add(name, BytesOf(name));
  return std::make_unique<MemoryFile>(builder.Build(), "/maps/x.wad");
}

struct LookupRow {
  const char* what;
  std::vector<std::string> entries;
  std::string name;
  NameKind kind;
  NameCase name_case;
  std::optional<std::size_t> found;
};

class WadLookup : public ::testing::TestWithParam<LookupRow> {};

TEST_P(WadLookup, FindsTheLastEntryOfTheName) {
  const LookupRow& row = GetParam();
  const auto file = WadOf(row.entries);
  const WadDirectory directory(*file);
  EXPECT_EQ(FindLast(directory, row.name, row.kind, row.name_case), row.found);
}

const std::vector<std::string> kLumps = {"DEHACKED", "MAP01",    "decorate", "DECORATE",
                                         "UMAPINFO", "umapinfo", "ZSCRIPT"};

INSTANTIATE_TEST_SUITE_P(
    Rows, WadLookup,
    ::testing::Values(
        LookupRow{"the_last_of_the_name_wins", kLumps, "DECORATE", NameKind::kLump, NameCase::kAny,
                  3},
        LookupRow{"in_any_case", kLumps, "Dehacked", NameKind::kLump, NameCase::kAny, 0},
        LookupRow{"in_any_case_the_last_in_any_case", kLumps, "UMAPINFO", NameKind::kLump,
                  NameCase::kAny, 5},
        LookupRow{"exactly", kLumps, "UMAPINFO", NameKind::kLump, NameCase::kExact, 4},
        LookupRow{"exactly_in_lower_case", kLumps, "umapinfo", NameKind::kLump, NameCase::kExact,
                  5},
        LookupRow{"exactly_none", kLumps, "Decorate", NameKind::kLump, NameCase::kExact,
                  std::nullopt},
        LookupRow{"none_of_the_name", kLumps, "MAPINFO", NameKind::kLump, NameCase::kAny,
                  std::nullopt},
        LookupRow{"a_full_name_is_the_lump_name", kLumps, "zscript", NameKind::kFull,
                  NameCase::kAny, 6},
        LookupRow{"up_to_the_nul",
                  {"MAP01", std::string("DATA\0XYZ", 8), "DATAX"},
                  "DATA",
                  NameKind::kLump,
                  NameCase::kAny,
                  1},
        LookupRow{"all_eight_letters",
                  {"ABCDEFGH", "ABCDEFG"},
                  "abcdefgh",
                  NameKind::kLump,
                  NameCase::kAny,
                  0},
        LookupRow{"a_prefix_is_not_the_name",
                  {"ABCDEFGH"},
                  "ABCDEFG",
                  NameKind::kLump,
                  NameCase::kAny,
                  std::nullopt},
        LookupRow{
            "an_empty_directory", {}, "DEHACKED", NameKind::kLump, NameCase::kAny, std::nullopt}),
    [](const ::testing::TestParamInfo<LookupRow>& info) { return std::string(info.param.what); });

TEST(WadLookup, AnIncludeReachesTheLastLumpOfItsNameAndNothingLongerThanALumpName) {
  const auto file = WadOf({"ACTORS", "DECORATE", "actors", "MONSTERS"});
  WadDirectory directory(*file);
  const std::optional<EntryRef> found = directory.FindIncluded("Actors", 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->container, &directory);
  EXPECT_EQ(found->entry, 2u);
  // Nine letters name no lump, not even the one of their first eight.
  EXPECT_FALSE(directory.FindIncluded("MONSTERSX", 1));
  EXPECT_FALSE(directory.FindIncluded("ITEMS", 1));
}

TEST(WadLookup, FindAllGivesEveryEntryItTakesInTheDirectorysOrder) {
  const auto file = WadOf({"DECORATE", "MAP01", "THINGS", "Decorate", "ZSCRIPT", "decorate"});
  const WadDirectory directory(*file);
  const std::vector<std::size_t> found = FindAll(directory, [](std::string_view name) {
    return name == "DECORATE" || name == "decorate" || name == "ZSCRIPT";
  });
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 4, 5}));
}

TEST(WadLookup, NamesAnEntryAfterTheArchiveEntryThatHoldsTheWad) {
  const auto file = WadOf({"DEHACKED", std::string("BAD\x01NAME", 8)});
  const WadDirectory in_file(*file);
  EXPECT_EQ(in_file.SourceName(0), "DEHACKED");
  EXPECT_EQ(in_file.NoteAbout(0).entry, "");
  EXPECT_EQ(in_file.NoteAbout(0).subject, "DEHACKED ");
  const WadDirectory in_archive(*file, "maps/MAP01.wad");
  EXPECT_EQ(in_archive.SourceName(1), "maps/MAP01.wad BAD?NAME");
  EXPECT_EQ(in_archive.NoteAbout(1).entry, "maps/MAP01.wad");
  EXPECT_EQ(in_archive.NoteAbout(1).subject, "BAD?NAME ");
}

// An archive of entries by these names, each holding its name.
struct Archived {
  explicit Archived(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      ArchiveEntry entry;
      entry.name = name;
      entry.size = static_cast<std::int64_t>(name.size());
      entry.is_directory = !name.empty() && name.back() == '/';
      archive.items.push_back({entry, BytesOf(name)});
      archive.entries.push_back(entry);
    }
  }
  testing::FakeArchive archive;
  MemoryFile file{BytesOf("PK\3\4"), "/maps/x.pk3"};
  ZipContainer zip{file, archive};
};

const std::vector<std::string> kEntries = {"UMAPINFO.txt",     "maps/",       "maps/MAP01.wad",
                                           "dehacked.deh.bak", "umapinfo",    "actors/a.txt",
                                           "Actors/A.TXT",     "decorate.d/", "DECORATE"};

class ArchiveLookup : public ::testing::TestWithParam<LookupRow> {};

TEST_P(ArchiveLookup, FindsTheLastEntryOfTheName) {
  const LookupRow& row = GetParam();
  Archived archived(row.entries);
  EXPECT_EQ(FindLast(archived.zip, row.name, row.kind, row.name_case), row.found);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveLookup,
    ::testing::Values(LookupRow{"a_root_entry_by_its_short_name", kEntries, "dehacked",
                                NameKind::kLump, NameCase::kAny, 3},
                      LookupRow{"the_last_root_entry_of_the_stem", kEntries, "UMAPINFO",
                                NameKind::kLump, NameCase::kAny, 4},
                      LookupRow{"the_stem_exactly", kEntries, "UMAPINFO", NameKind::kLump,
                                NameCase::kExact, 0},
                      LookupRow{"an_entry_in_a_folder_has_no_lump_name", kEntries, "MAP01",
                                NameKind::kLump, NameCase::kAny, std::nullopt},
                      LookupRow{"a_folder_has_no_lump_name", kEntries, "decorate", NameKind::kLump,
                                NameCase::kAny, 8},
                      LookupRow{"a_folder_is_never_found", kEntries, "maps/", NameKind::kFull,
                                NameCase::kAny, std::nullopt},
                      LookupRow{"a_full_name_in_any_case_the_last", kEntries, "ACTORS/a.txt",
                                NameKind::kFull, NameCase::kAny, 6},
                      LookupRow{"a_full_name_exactly", kEntries, "actors/a.txt", NameKind::kFull,
                                NameCase::kExact, 5},
                      LookupRow{"a_full_name_is_all_of_it", kEntries, "umapinfo.txt",
                                NameKind::kFull, NameCase::kAny, 0},
                      LookupRow{"a_stem_is_not_a_full_name", kEntries, "dehacked", NameKind::kFull,
                                NameCase::kAny, std::nullopt}),
    [](const ::testing::TestParamInfo<LookupRow>& info) { return std::string(info.param.what); });

TEST(ArchiveLookup, AnIncludeReachesTheLastEntryOfItsFullNameInAnyCase) {
  Archived archived(kEntries);
  const std::optional<EntryRef> found = archived.zip.FindIncluded("ACTORS/A.txt", 8);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->container, &archived.zip);
  EXPECT_EQ(found->entry, 6u);
  EXPECT_FALSE(archived.zip.FindIncluded("maps", 8));
  EXPECT_FALSE(archived.zip.FindIncluded("decorate.d/", 8));
}

TEST(ArchiveLookup, FindAllTakesRootEntriesByTheirStemsInOrder) {
  Archived archived({"DECORATE.txt", "actors/DECORATE", "decorate", "zscript.zs", "DECORATE/"});
  EXPECT_EQ(FindAll(archived.zip, [](std::string_view name) { return name == "DECORATE"; }),
            (std::vector<std::size_t>{0}));
  EXPECT_EQ(FindAll(archived.zip,
                    [](std::string_view name) { return name == "DECORATE" || name == "decorate"; }),
            (std::vector<std::size_t>{0, 2}));
}

TEST(ArchiveLookup, WadEntriesAndTheirMapNames) {
  Archived archived({"maps/MAP01.wad", "maps/e1m1.WAD", "levels/episode.wad", "maps/sub/x.wad",
                     "maps/.wad", "readme.txt", "x.wad/", "maps/very long name.wad"});
  const bool wad[] = {true, true, true, true, true, false, false, true};
  const std::string map[] = {"MAP01", "E1M1", "", "", "", "", "", "VERY?LONG?NAME"};
  for (std::size_t i = 0; i < std::size(wad); ++i) {
    EXPECT_EQ(archived.zip.IsWadEntry(i), wad[i]) << i;
    if (wad[i]) EXPECT_EQ(archived.zip.MapNameOf(i), map[i]) << i;
  }
  EXPECT_EQ(archived.zip.SourceName(0), "maps/MAP01.wad");
  EXPECT_EQ(archived.zip.NoteAbout(0).entry, "maps/MAP01.wad");
  EXPECT_EQ(archived.zip.NoteAbout(0).subject, "");
}

// The archive layouts mods ship in, and which entries GZDoom reads as which
// lumps (its short name, eight letters of the name up to the last dot, of an
// entry at the root) and which WAD entries as which maps: the folder that
// holds every entry is the root where FindCommonFolder takes it so, and the
// filter/ folders of a Doom game are at the root too.
struct LayoutRow {
  const char* what;
  std::vector<std::string> entries;
  std::vector<std::string> seen;  // "entry: LUMP" or "entry: map NAME"
};

class ArchiveLayout : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(ArchiveLayout, NamesEntriesAsGzdoomDoes) {
  const LayoutRow& row = GetParam();
  Archived archived(row.entries);
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < row.entries.size(); ++i) {
    if (const std::optional<std::string_view> lump = archived.zip.LumpName(i)) {
      seen.push_back(row.entries[i] + ": " + UpperAscii(*lump));
    }
    if (archived.zip.IsWadEntry(i) && !archived.zip.MapNameOf(i).empty()) {
      seen.push_back(row.entries[i] + ": map " + archived.zip.MapNameOf(i));
    }
  }
  EXPECT_EQ(seen, row.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveLayout,
    ::testing::Values(
        LayoutRow{"zipped_with_its_folder",
                  {"mymod/", "mymod/decorate.txt", "mymod/maps/map01.wad", "mymod/DEHACKED.deh",
                   "mymod/UMAPINFO.txt"},
                  {"mymod/decorate.txt: DECORATE", "mymod/maps/map01.wad: map MAP01",
                   "mymod/DEHACKED.deh: DEHACKED", "mymod/UMAPINFO.txt: UMAPINFO"}},
        LayoutRow{"a_folder_with_maps_is_a_root",
                  {"mymod/maps/map01.wad", "mymod/dehacked.deh"},
                  {"mymod/maps/map01.wad: map MAP01", "mymod/dehacked.deh: DEHACKED"}},
        LayoutRow{"a_folder_without_a_definition_lump_or_maps_is_not",
                  {"mymod/dehacked.deh", "mymod/readme.txt", "mymod/e1m1.wad"},
                  {}},
        LayoutRow{"a_file_at_the_root_cancels_it",
                  {"mymod/decorate.txt", "readme.txt"},
                  {"readme.txt: README"}},
        LayoutRow{"two_top_folders_cancel_it", {"mymod/decorate.txt", "other/zscript.zs"}, {}},
        LayoutRow{"more_than_one_level",
                  {"a/b/zscript.zs", "a/b/decorate.txt"},
                  {"a/b/zscript.zs: ZSCRIPT", "a/b/decorate.txt: DECORATE"}},
        LayoutRow{"no_deeper_than_the_first_name_s_folder_or_the_top_one",
                  {"a/b/zscript.zs", "a/b/maps/MAP07.wad"},
                  {}},
        LayoutRow{"back_to_the_top_folder",
                  {"mymod/actors/imp.txt", "mymod/zscript.txt"},
                  {"mymod/zscript.txt: ZSCRIPT"}},
        LayoutRow{"mac_forks_are_not_seen",
                  {"__MACOSX/mymod/._decorate.txt", "mymod/decorate.txt", "run.exe"},
                  {"mymod/decorate.txt: DECORATE"}},
        LayoutRow{"short_names",
                  {"decorate2.txt", "dehacked_fix.deh", "zmapinfo_e1.txt", "decorate.monsters.txt",
                   "MAPINFO", "mapinf.txt", "zscript.v2.zs"},
                  {"decorate2.txt: DECORATE", "dehacked_fix.deh: DEHACKED",
                   "zmapinfo_e1.txt: ZMAPINFO", "decorate.monsters.txt: DECORATE",
                   "MAPINFO: MAPINFO", "mapinf.txt: MAPINF", "zscript.v2.zs: ZSCRIPT."}},
        LayoutRow{"doom_filters_come_to_the_root",
                  {"filter/doom/decorate.txt", "filter/Doom.Doom2/zscript.zs",
                   "filter/game-doom/dehacked.deh", "filter/doom.id.doom2.commercial/mapinfo.txt",
                   "filter/doom.id.doom1.ultimate/zmapinfo.txt", "filter/heretic/decorate.txt",
                   "filter/game-heretic/zscript.zs", "filter/strife.strife/mapinfo.txt",
                   "filter/doom/maps/map02.wad", "filter/decorate.txt"},
                  {"filter/doom/decorate.txt: DECORATE", "filter/Doom.Doom2/zscript.zs: ZSCRIPT",
                   "filter/game-doom/dehacked.deh: DEHACKED",
                   "filter/doom.id.doom2.commercial/mapinfo.txt: MAPINFO",
                   "filter/doom.id.doom1.ultimate/zmapinfo.txt: ZMAPINFO",
                   "filter/doom/maps/map02.wad: map MAP02"}},
        LayoutRow{"a_root_filter_folder_is_no_common_folder",
                  {"filter/doom/decorate.txt", "filter/heretic/decorate.txt"},
                  {"filter/doom/decorate.txt: DECORATE"}},
        LayoutRow{"filters_under_the_common_folder",
                  {"mymod/decorate.txt", "mymod/filter/doom.id/zscript.zs"},
                  {"mymod/decorate.txt: DECORATE", "mymod/filter/doom.id/zscript.zs: ZSCRIPT"}}),
    [](const ::testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.what); });

// A filter folder's entry comes after the root's of the same name, as the
// engine moves it to the end: an include finds it.
TEST(ArchiveLayout, AFilterEntryIsFoundBeforeTheRootsOfItsName) {
  Archived archived({"filter/doom/monsters.txt", "monsters.txt", "decorate.txt"});
  const std::optional<EntryRef> by_full_name = archived.zip.FindIncluded("monsters.txt", 2);
  ASSERT_TRUE(by_full_name);
  EXPECT_EQ(by_full_name->entry, 0u);
  const std::optional<EntryRef> by_lump_name = archived.zip.FindIncluded("MONSTERS", 2);
  ASSERT_TRUE(by_lump_name);
  EXPECT_EQ(by_lump_name->entry, 0u);
}

TEST(LoneFileLookup, AnIncludeOpensTheFileItNamesThroughTheOpenerAndHoldsIt) {
  int opens = 0;
  const LoneFile::Opener open = [&](const std::string& name) -> std::unique_ptr<RandomAccessFile> {
    ++opens;
    if (name != "b.deh") return nullptr;
    return std::make_unique<MemoryFile>(BytesOf("Thing 1\n"), "/patches/b.deh");
  };
  LoneFile root(std::make_unique<MemoryFile>(BytesOf("INCLUDE b.deh\n"), "/patches/a.deh"), "a.deh",
                open);
  EXPECT_EQ(root.EntryCount(), 1u);
  EXPECT_EQ(root.FullName(0), "a.deh");
  EXPECT_EQ(root.LumpName(0), std::nullopt);
  EXPECT_EQ(root.Path(), "/patches/a.deh");
  EXPECT_EQ(root.ReadText(0, {}), "INCLUDE b.deh\n");
  // Nothing is looked up by name in a file of one entry.
  EXPECT_EQ(FindLast(root, "a.deh", NameKind::kFull), std::optional<std::size_t>(0));
  EXPECT_EQ(FindLast(root, "a.deh", NameKind::kLump), std::nullopt);

  std::optional<EntryRef> found = root.FindIncluded("b.deh", 0);
  ASSERT_TRUE(found);
  EXPECT_NE(found->container, &root);
  EXPECT_EQ(found->container, found->keep.get());
  EXPECT_EQ(found->entry, 0u);
  EXPECT_EQ(found->container->SourceName(0), "b.deh");
  EXPECT_EQ(found->container->ReadText(0, {}), "Thing 1\n");
  EXPECT_EQ(found->container->Piece(0), std::nullopt);  // read at each include
  EXPECT_FALSE(root.FindIncluded("c.deh", 0));
  EXPECT_EQ(opens, 2);

  LoneFile alone(std::make_unique<MemoryFile>(BytesOf(""), "/patches/x.deh"), "x.deh", {});
  EXPECT_FALSE(alone.FindIncluded("b.deh", 0));
}

}  // namespace
}  // namespace morvane
