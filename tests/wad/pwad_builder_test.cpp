// The PWAD of the changed maps: which lumps make a map whole, how its marker
// is named, and what cannot go in.

#include "wad/pwad_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "io/memory_file.h"
#include "support/wad_lumps.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::WadBuilder;

// The walk's findings are given by hand in maps, not taken from a walk of wad, so a row can give a
// map a name the bytes don't hold, such as MAP09 for a marker MAP01.
struct Row {
  const char* what;
  Bytes wad;
  std::vector<WalkedMap> maps;
  std::vector<std::string> lumps;  // the PWAD's after MORVANE; empty: no PWAD
  std::vector<std::string> notes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace; a
// failing row then prints its description.
void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

// A vector of pairs keeps the order and the repeated names that the rows depend on, such as two
// MAP01 markers in one WAD; a std::map would lose both.
Bytes Wad(const std::vector<std::pair<std::string, std::string>>& lumps) {
  WadBuilder wad;
  for (const auto& [name, data] : lumps) wad.Add(name, BytesOf(data));
  return wad.Build();
}

const std::vector<Row> kRows = {
    {"a binary map's lumps end at the first that is no map's",
     Wad({{"MAP01", ""},
          {"THINGS", "tttttttttt"},
          {"LINEDEFS", "l"},
          {"BEHAVIOR", "b"},
          {"DEMO1", "d"},
          {"SECTORS", "s"}}),
     {{"MAP01", true}},
     {"MAP01", "THINGS", "LINEDEFS", "BEHAVIOR"},
     {}},
    {"a UDMF map with no ENDMAP ends before the next map's marker",
     Wad({{"MAP01", ""},
          {"TEXTMAP", "namespace=\"doom\";"},
          {"ZNODES", "z"},
          {"MAP02", ""},
          {"TEXTMAP", "namespace=\"doom\";"},
          {"ENDMAP", ""},
          {"ENDOOM", "e"}}),
     {{"MAP01", true}, {"MAP02", true}},
     {"MAP01", "TEXTMAP", "ZNODES", "MAP02", "TEXTMAP", "ENDMAP"},
     {}},
    {"the walk's name goes on the marker, as an archive's maps/NAME.wad gives it",
     Wad({{"MAP01", ""}, {"THINGS", "tttttttttt"}}),
     {{"MAP09", true}},
     {"MAP09", "THINGS"},
     {}},
    {"a map with no marker lump gets one of its name",
     Wad({{"THINGS", "tttttttttt"}, {"VERTEXES", "v"}}),
     {{"MAP05", true}},
     {"MAP05", "THINGS", "VERTEXES"},
     {}},
    {"a name longer than a lump's, and no name, cannot go in",
     Wad({{"THINGS", "tttttttttt"}, {"MAP02", ""}, {"THINGS", "tttttttttt"}}),
     {{"", true}, {"LONGNAME9", true}},
     {},
     {"a map with no marker cannot go into the PWAD; left out",
      "the map LONGNAME9, whose name is longer than a lump's, cannot go into the PWAD; left "
      "out"}},
    {"an unchanged map stays out, and the later of a name counts",
     Wad({{"MAP01", ""},
          {"THINGS", "tttttttttt"},
          {"MAP02", ""},
          {"THINGS", "tttttttttt"},
          {"MAP01", ""},
          {"THINGS", "uuuuuuuuuu"}}),
     {{"MAP01", true}, {"MAP02", false}, {"MAP01", true}},
     {"MAP01", "THINGS"},
     {}},
};

class PwadBuilderRows : public ::testing::TestWithParam<Row> {};

TEST_P(PwadBuilderRows, GathersEachChangedMapWhole) {
  const Row& row = GetParam();
  MemoryFile wad(row.wad);
  MemoryFileStore store;
  std::vector<std::string> notes;
  // The callback keeps a reference to notes, so notes has to be declared before the builder and
  // outlive it. Its first argument is dropped; only the wording is compared.
  PwadBuilder builder(
      store, {}, [&notes](const std::string&, const std::string& note) { notes.push_back(note); });
  builder.Add(wad, "", row.maps);
  std::unique_ptr<ReplacementFile> pwad = builder.Finish("the record\n");
  EXPECT_EQ(notes, row.notes);
  // Returns before pwad is read, since it is null here. The store's count also shows that no file
  // was begun and then thrown away.
  if (row.lumps.empty()) {
    EXPECT_EQ(pwad, nullptr);
    EXPECT_EQ(store.replacements_created(), 0);
    return;
  }
  ASSERT_NE(pwad, nullptr);
  Bytes bytes(static_cast<std::size_t>(pwad->Size()));
  ReadExactly(*pwad, 0, bytes);
  std::vector<testing::WadLump> lumps = testing::ReadWadLumps(bytes);
  ASSERT_FALSE(lumps.empty());
  EXPECT_EQ(lumps[0].name(), "MORVANE");
  EXPECT_EQ(testing::TextOf(lumps[0].data), "the record\n");
  std::vector<std::string> names;
  // Starts at 1 because lump 0 is MORVANE, checked above.
  for (std::size_t i = 1; i < lumps.size(); ++i) names.emplace_back(lumps[i].name());
  EXPECT_EQ(names, row.lumps);
  // Each lump holds the bytes of a lump of that name in the source; the
  // last of a name is the later map's.
  const std::vector<testing::WadLump> source = testing::ReadWadLumps(row.wad);
  for (std::size_t i = 1; i < lumps.size(); ++i) {
    bool found = false;
    for (const testing::WadLump& lump : source) {
      found |= lump.name() == lumps[i].name() && lump.data == lumps[i].data;
    }
    // A marker named by the walk may have no namesake in the source: MAP09 and MAP05 are not found
    // there, and pass because a marker is empty.
    EXPECT_TRUE(found || lumps[i].data.empty()) << lumps[i].name();
  }
  // The search above accepts a match with either of two THINGS lumps. In the row with MAP01 twice,
  // only this line tells the later map's "uuuuuuuuuu" from the earlier "tttttttttt". It needs the
  // wanted THINGS to be the last lump of the source.
  if (row.lumps.back() == "THINGS") EXPECT_EQ(lumps.back().data, source.back().data);
}

INSTANTIATE_TEST_SUITE_P(Maps, PwadBuilderRows, ::testing::ValuesIn(kRows));

}  // namespace
}  // namespace morvane
