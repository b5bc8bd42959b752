// A container's lookups by name, as engines look lumps up: the last entry of
// a name wins, in any letter case unless asked exactly; each format names
// its entries its own way.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/entry_container.h"
#include "io/memory_file.h"
#include "support/wad_builder.h"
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

}  // namespace
}  // namespace morvane
