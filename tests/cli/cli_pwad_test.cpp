// morvane-cli --pwad OUT: a new PWAD of the maps the run changes, each whole,
// held against an in-place run of the same seed on a copy of FILE, and the
// lump MORVANE that records the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_folder.h"
#include "support/folder_listing.h"
#include "support/run_program.h"
#include "support/wad_lumps.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::ReadBytes;
using testing::TextOf;
using testing::WadBuilder;
using testing::WadLump;

const std::string kTextmap =
    "namespace = \"zdoom\";\n"
    "thing { x = 0.0; y = 0.0; type = 1; }\n"
    "thing { x = 64.0; y = 0.0; type = 3004; }\n"
    "thing { x = 96.0; y = 0.0; type = 3001; }\n"
    "thing { x = 128.0; y = 0.0; type = 2048; }\n";

Bytes Some(char c, std::size_t n) { return BytesOf(std::string(n, c)); }

// A binary map with lumps after its THINGS, as a node builder leaves them.
void AddBinaryMap(WadBuilder& wad, const std::string& marker,
                  const std::vector<std::uint16_t>& types) {
  wad.Add(marker).AddDoomThings("THINGS", DoomThingsOfTypes(types));
  wad.Add("LINEDEFS", Some('l', 28)).Add("SIDEDEFS", Some('s', 30)).Add("VERTEXES", Some('v', 8));
  wad.Add("SECTORS", Some('e', 26)).Add("REJECT").Add("BLOCKMAP", Some('b', 12));
}

void AddUdmfMap(WadBuilder& wad, const std::string& marker) {
  wad.Add(marker).Add("TEXTMAP", BytesOf(kTextmap)).Add("ZNODES", Some('z', 20)).Add("ENDMAP");
}

// MAP01 binary, MAP02 UDMF, both changed; MAP03 holds only a player start,
// which nothing changes; MAP04 twice, the first changed, the second not, so
// neither goes in; lumps between the maps that are no map's.
Bytes MixedWad() {
  WadBuilder wad;
  wad.Add("PLAYPAL", Some('p', 40));
  AddBinaryMap(wad, "MAP01", {3004, 9, 3001, 2048, 2011});
  wad.Add("DEMO1", Some('d', 10));
  AddUdmfMap(wad, "MAP02");
  AddBinaryMap(wad, "MAP03", {1});
  AddBinaryMap(wad, "MAP04", {3004, 3001, 9});
  AddBinaryMap(wad, "MAP04", {1});
  wad.Add("ENDOOM", Some('x', 16));
  return wad.Build();
}

// The maps of a WAD's lumps: each marker with the lumps of its map.
struct MapLumps {
  std::string name;
  std::vector<WadLump> lumps;
};

bool IsMapLump(std::string_view name) {
  for (const char* lump : {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
                           "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"}) {
    if (name == lump) return true;
  }
  return false;
}

std::vector<MapLumps> MapsOf(const std::vector<WadLump>& lumps) {
  std::vector<MapLumps> maps;
  for (std::size_t i = 1; i < lumps.size(); ++i) {
    if (lumps[i].name() != "THINGS" && lumps[i].name() != "TEXTMAP") continue;
    MapLumps map{std::string(lumps[i - 1].name()), {lumps[i - 1], lumps[i]}};
    std::size_t j = i + 1;
    if (lumps[i].name() == "TEXTMAP") {
      while (j < lumps.size() && lumps[j - 1].name() != "ENDMAP") map.lumps.push_back(lumps[j++]);
    } else {
      while (j < lumps.size() && IsMapLump(lumps[j].name())) map.lumps.push_back(lumps[j++]);
    }
    maps.push_back(std::move(map));
  }
  return maps;
}

bool SameLumps(const std::vector<WadLump>& a, const std::vector<WadLump>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].raw_name != b[i].raw_name || a[i].data != b[i].data) return false;
  }
  return true;
}

// One WAD as a map source: the source's maps and the in-place run's, and
// the name engines give its first map (an archive's maps/NAME.wad), if any.
struct Source {
  Bytes before, after;
  std::string first_name;
};

// The lumps a PWAD of the changed maps holds after MORVANE: the last map of
// each name, where it changed, in the order walked, with its marker named.
std::vector<WadLump> ExpectedPwad(const std::vector<Source>& sources) {
  struct Walked {
    MapLumps map;
    bool changed;
  };
  std::vector<Walked> walked;
  for (const Source& source : sources) {
    const std::vector<MapLumps> before = MapsOf(testing::ReadWadLumps(source.before));
    std::vector<MapLumps> after = MapsOf(testing::ReadWadLumps(source.after));
    EXPECT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
      if (i == 0 && !source.first_name.empty()) {
        after[i].name = source.first_name;
        after[i].lumps[0].raw_name =
            source.first_name + std::string(8 - source.first_name.size(), '\0');
      }
      walked.push_back({after[i], !SameLumps(before[i].lumps, after[i].lumps)});
    }
  }
  std::map<std::string, std::size_t> last;
  for (std::size_t i = 0; i < walked.size(); ++i) last[walked[i].map.name] = i;
  std::vector<WadLump> lumps;
  for (std::size_t i = 0; i < walked.size(); ++i) {
    if (!walked[i].changed || last[walked[i].map.name] != i) continue;
    lumps.insert(lumps.end(), walked[i].map.lumps.begin(), walked[i].map.lumps.end());
  }
  return lumps;
}

std::vector<std::string> Names(const std::vector<WadLump>& lumps) {
  std::vector<std::string> names;
  for (const WadLump& lump : lumps) names.emplace_back(lump.name());
  return names;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Sha256Of(const std::string& path) {
  const testing::ProgramResult sum = testing::RunProgram("/usr/bin/sha256sum", {path}, {});
  return sum.out.substr(0, 64);
}

class CliPwad : public testing::CliFolder {
 protected:
  // The in-place run of `bytes` with `args`, on a copy.
  Bytes InPlace(const std::string& name, const Bytes& bytes, std::vector<std::string> args) {
    const std::string copy = Write("in-place-" + name, bytes);
    args.push_back(copy);
    const auto result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    return ReadBytes(copy);
  }
  std::vector<std::string> Leftovers() { return testing::TemporaryNames(dir_.path()); }
};

std::string WadEntry(const Bytes& wad) { return TextOf(wad); }
Bytes BytesOfEntry(const std::string& data) { return BytesOf(data); }

struct PwadCase {
  const char* name;
  bool archive;
  // The archive's entries, or the WAD alone (one entry named `name`).
  std::vector<testing::ZipEntryDraft> entries;
  // For each entry that is a WAD: the name engines give its first map.
  std::map<std::string, std::string> first_names;
  std::vector<std::string> expected_maps;  // the markers in the PWAD, in order
};

void PrintTo(const PwadCase& c, std::ostream* out) { *out << c.name; }

Bytes OneMapWad(const std::string& marker, const std::vector<std::uint16_t>& types) {
  WadBuilder wad;
  AddBinaryMap(wad, marker, types);
  return wad.Build();
}

Bytes UdmfAndBinaryWad() {
  WadBuilder wad;
  AddUdmfMap(wad, "MAP02");
  AddBinaryMap(wad, "MAP03", {3004, 3001, 2048});
  return wad.Build();
}

const std::vector<PwadCase> kPwadCases = {
    {"mixed.wad",
     false,
     {{.name = "mixed.wad", .data = WadEntry(MixedWad())}},
     {},
     {"MAP01", "MAP02"}},
    // maps/MAP05.wad names its map MAP05, whatever its marker says; a WAD
    // entry's maps keep theirs.
    {"maps.pk3",
     true,
     {{.name = "readme.txt", .data = "hello"},
      {.name = "maps/MAP05.wad", .data = WadEntry(OneMapWad("MAP01", {3004, 3001, 9, 2048}))},
      {.name = "extra.wad", .data = WadEntry(UdmfAndBinaryWad())}},
     {{"maps/MAP05.wad", "MAP05"}},
     {"MAP05", "MAP02", "MAP03"}},
    // The archive of a mod's folder: the folder is the root.
    {"folder.pk3",
     true,
     {{.name = "mymod/"},
      {.name = "mymod/maps/MAP06.wad", .data = WadEntry(OneMapWad("MAP01", {3004, 3001, 9}))},
      {.name = "mymod/zmapinfo.txt", .data = "map MAP06 \"x\" {}"}},
     {{"mymod/maps/MAP06.wad", "MAP06"}},
     {"MAP06"}},
    // Two entries hold a MAP02: the later is the one engines play.
    {"twice.pk3",
     true,
     {{.name = "a.wad", .data = WadEntry(UdmfAndBinaryWad())},
      {.name = "maps/MAP02.wad", .data = WadEntry(OneMapWad("MAP02", {3004, 3001, 9}))}},
     {{"maps/MAP02.wad", "MAP02"}},
     {"MAP03", "MAP02"}},
    // Another game's filter folder, which engines playing Doom do not see:
    // its MAP01 stands over nothing.
    {"filter.pk3",
     true,
     {{.name = "maps/MAP01.wad", .data = WadEntry(OneMapWad("MAP01", {3004, 3001, 9, 2048}))},
      {.name = "filter/heretic/maps/MAP01.wad", .data = WadEntry(OneMapWad("MAP01", {1}))}},
     {{"maps/MAP01.wad", "MAP01"}},
     {"MAP01"}},
};

class CliPwadMaps : public CliPwad, public ::testing::WithParamInterface<PwadCase> {};

TEST_P(CliPwadMaps, HoldsTheChangedMapsAsAnInPlaceRunWritesThem) {
  const PwadCase& c = GetParam();
  const Bytes source = c.archive ? testing::BuildZip(c.entries) : BytesOfEntry(c.entries[0].data);
  const std::string path = Write(c.name, source);
  const std::vector<std::string> options = {"--seed", "11", "--only", "monsters,ammo"};
  const Bytes in_place = InPlace(c.name, source, options);

  std::vector<std::string> args = options;
  args.insert(args.end(), {"--pwad", dir_.File("out.wad"), path});
  const auto result = Run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(path), source) << "FILE is only read";
  EXPECT_TRUE(result.out.ends_with("  wrote the PWAD " + dir_.File("out.wad") + "\n"))
      << result.out;

  std::vector<Source> sources;
  if (!c.archive) {
    sources.push_back({source, in_place, ""});
  } else {
    const testing::ZipView after = testing::ViewZip(in_place);
    ASSERT_EQ(after.entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      if (!c.entries[i].name.ends_with(".wad")) continue;
      if (c.entries[i].name.starts_with("filter/heretic/")) continue;  // not seen
      const auto named = c.first_names.find(c.entries[i].name);
      sources.push_back({BytesOf(c.entries[i].data), BytesOf(after.entries[i].data),
                         named == c.first_names.end() ? "" : named->second});
    }
  }
  const Bytes pwad = ReadBytes(dir_.File("out.wad"));
  ASSERT_EQ(TextOf(pwad).substr(0, 4), "PWAD");
  std::vector<WadLump> lumps = testing::ReadWadLumps(pwad);
  ASSERT_FALSE(lumps.empty());
  EXPECT_EQ(lumps[0].name(), "MORVANE");
  lumps.erase(lumps.begin());
  const std::vector<WadLump> expected = ExpectedPwad(sources);
  EXPECT_EQ(Names(lumps), Names(expected));
  EXPECT_TRUE(SameLumps(lumps, expected));
  std::vector<std::string> markers;
  for (const MapLumps& map : MapsOf(lumps)) markers.push_back(map.name);
  EXPECT_EQ(markers, c.expected_maps);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sources, CliPwadMaps, ::testing::ValuesIn(kPwadCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, '.');
                           return name;
                         });

TEST_F(CliPwad, TheLumpMorvaneRecordsTheRunWithNoFolderInIt) {
  const std::string path = Write("mixed.wad", MixedWad());
  const std::string patch = Write("mod.deh", BytesOf("Patch File for DeHackEd v3.0\n"));
  const auto result = Run({"--seed", "4242", "--only", "monsters,powerups", "--game", "doom",
                           "--dehacked", patch, "--pwad", dir_.File("out.wad"), path});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<WadLump> lumps = testing::ReadWadLumps(ReadBytes(dir_.File("out.wad")));
  ASSERT_FALSE(lumps.empty());
  ASSERT_EQ(lumps[0].name(), "MORVANE");
  const std::vector<std::string> lines = LinesOf(TextOf(lumps[0].data));
  ASSERT_EQ(lines.size(), 7u) << TextOf(lumps[0].data);
  EXPECT_TRUE(lines[0].starts_with("morvane-cli ")) << lines[0];
  EXPECT_GT(lines[0].size(), std::string("morvane-cli ").size());
  EXPECT_EQ(lines[1], "seed 4242");
  EXPECT_EQ(lines[2], "categories monsters,powerups");
  EXPECT_EQ(lines[3], "rules game doom");
  EXPECT_EQ(lines[4], "dehacked mod.deh");
  EXPECT_EQ(lines[5], "source mixed.wad");
  EXPECT_EQ(lines[6], "sha256 " + Sha256Of(path));
  EXPECT_EQ(TextOf(lumps[0].data).find(dir_.path().string()), std::string::npos);

  // The rules' other words.
  for (const auto& [option, words] : std::vector<std::pair<std::string, std::string>>{
           {"--exact", "rules exact"}, {"--safe", "rules default"}}) {
    const auto again =
        Run({"--seed", "4242", option, "--force", "--pwad", dir_.File("out.wad"), path});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<WadLump> record = testing::ReadWadLumps(ReadBytes(dir_.File("out.wad")));
    const std::vector<std::string> got = LinesOf(TextOf(record.at(0).data));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[2], "categories monsters,armor,ammo,powerups");
    EXPECT_EQ(got[3], words);
  }
}

TEST_F(CliPwad, UsageErrorsWriteNothing) {
  const Bytes wad = MixedWad();
  const std::string a = Write("a.wad", wad);
  const std::string b = Write("b.wad", wad);
  const std::string out = dir_.File("out.wad");
  std::filesystem::create_directory(dir_.File("folder"));
  std::filesystem::create_hard_link(a, dir_.File("a-link.wad"));
  struct Row {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Row> rows = {
      {{"--pwad", out, a, b}, "--pwad takes one FILE"},
      {{"--pwad", out, "--output", dir_.File("o.wad"), a},
       "--pwad and --output cannot go together"},
      {{"--backup", "--pwad", out, a}, "--backup and --pwad cannot go together"},
      {{"--pwad", out, "--dry-run", a}, "--pwad and --dry-run cannot go together"},
      {{"--pwad", a, a}, "is FILE itself"},
      {{"--pwad", dir_.File("a-link.wad"), a}, "is FILE itself"},
      {{"--pwad", dir_.File("sub/../a.wad"), a}, "is FILE itself"},
      {{"--pwad", dir_.File("folder"), a}, "is a folder"},
      {{"--pwad", a}, "FILE is required"},
  };
  std::filesystem::create_directory(dir_.File("sub"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    const auto result = Run(row.args);
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.err.find(row.error), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(ReadBytes(a), wad);
    EXPECT_EQ(ReadBytes(b), wad);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

TEST_F(CliPwad, AnExistingOutNeedsForce) {
  const std::string path = Write("mixed.wad", MixedWad());
  const std::string out = Write("out.wad", BytesOf("mine"));
  const auto refused = Run({"--seed", "1", "--pwad", out, path});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(out), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(out), BytesOf("mine"));
  EXPECT_EQ(refused.out.find("MAP01"), std::string::npos) << "refused before the walk";

  const auto forced = Run({"--seed", "1", "--force", "--pwad", out, path});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(TextOf(ReadBytes(out)).substr(0, 4), "PWAD");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(CliPwad, WhereNoMapChangesNoPwadIsWritten) {
  WadBuilder wad;
  AddBinaryMap(wad, "MAP01", {1, 2, 3});
  AddUdmfMap(wad, "MAP02");
  const Bytes bytes = wad.Build();
  const std::string path = Write("starts.wad", bytes);
  // Player starts, which no list holds, and no armor or health at all.
  const auto result = Run({"--seed", "3", "--only", "armor", "--pwad", dir_.File("out.wad"), path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with("  no map changed: no PWAD written\n")) << result.out;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wad")));
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// Engines play the last map of a name: a changed map before an unchanged
// one of its name would stand over the map they play, so none goes in, and
// the last line and the JSON report say no PWAD was made.
TEST_F(CliPwad, AMapChangedBeforeAnotherOfItsNameGoesIntoNoPwad) {
  WadBuilder wad;
  AddBinaryMap(wad, "MAP01", {3004, 3001, 9, 2048, 3004, 3001});
  AddBinaryMap(wad, "MAP01", {1, 2});
  const Bytes bytes = wad.Build();
  const std::string path = Write("twice.wad", bytes);
  const auto result = Run({"--seed", "3", "--pwad", dir_.File("out.wad"), path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(
      std::regex_search(result.out, std::regex("total: 2 maps, 8 things, [1-9][0-9]* changed")))
      << "the first MAP01 changed: " << result.out;
  EXPECT_TRUE(
      result.out.ends_with("  no map that engines play changed (each one changed comes "
                           "before another of its name): no PWAD written\n"))
      << result.out;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wad")));
  const auto json = Run({"--seed", "3", "--json", "--pwad", dir_.File("out.wad"), path});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << json.out;
  EXPECT_FALSE(report["files"][0].contains("output")) << json.out;
  EXPECT_EQ(report["files"][0]["outcome"], "shuffled");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wad")));
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(CliPwad, AFailedRunLeavesNoPwad) {
  // Not one map can be read: its only THINGS lump reaches past the end.
  WadBuilder wad;
  AddBinaryMap(wad, "MAP01", {3004, 3001});
  Bytes bytes = wad.Build();
  // THINGS is the second of the eight entries; its size is after its offset.
  testing::Set32(bytes, bytes.size() - 16 * 8 + 16 + 4, 100000);
  const std::string path = Write("damaged.wad", bytes);
  const auto result = Run({"--seed", "3", "--pwad", dir_.File("out.wad"), path});
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find("was not written"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wad")));
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvane
