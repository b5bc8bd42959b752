// morvane-cli's spoiler log (--log) and JSON report (--json): the log's rows
// checked against the things before and after the run, the JSON counts
// against the files, the kept counts by their rule, and the usage errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/cli_folder.h"
#include "support/expected_groups.h"
#include "support/stop_at_shim.h"
#include "support/wad_builder.h"
#include "support/wad_lumps.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThing;
using testing::ReadBytes;
using testing::TextOf;
using testing::WadBuilder;

// The soul sphere's health is the mod's: the sphere is kept, and the
// megasphere, whose list has the soul sphere as its only other type, has
// too few types left.
const char kPatch[] = "Patch File for DeHackEd v3.0\n\nMisc 0\nSoulsphere Health = 150\n";

// What a map holds before or after: a thing's place as written, and its type.
struct Thing {
  // Kept as text so that rows compare character for character with the log: a binary map's 16-bit
  // number gives "-4", a TEXTMAP value keeps its own spelling, such as "2.5".
  std::string x;
  std::string y;
  std::uint16_t type = 0;
};
struct MapThings {
  std::string entry;  // "" in a WAD file
  std::string map;
  // In the map's own order: a thing's index here is the number expected in the log's thing column.
  std::vector<Thing> things;
};

// The thing blocks of a TEXTMAP as these tests write them.
std::vector<Thing> TextmapThings(const std::string& text) {
  std::vector<Thing> things;
  // Lets one // comment stand between the word thing and its brace, as AddMap writes it. The body
  // runs to the first closing brace, so a block holding a nested brace or one inside a string
  // would be cut short.
  const std::regex block(R"(thing\s*(?://[^\n]*\n\s*)?\{([^}]*)\})");
  // The name must follow the start of the body, white space or a semicolon, so an x that ends a
  // longer word does not match. From "type = 83; x = 48; y = -8.0;" the captures are "48" and
  // "-8.0", with no number parsing that could change their spelling.
  const std::regex x(R"((?:^|[\s;])x\s*=\s*([^;\s]+);)"), y(R"((?:^|[\s;])y\s*=\s*([^;\s]+);)"),
      type(R"(type\s*=\s*(\d+);)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), block);
       it != std::sregex_iterator(); ++it) {
    // A string of its own, as the match results point into the searched text and must not outlive
    // it. Each capture is read before the next search overwrites m.
    const std::string body = (*it)[1];
    std::smatch m;
    Thing thing;
    if (std::regex_search(body, m, x)) thing.x = m[1];
    if (std::regex_search(body, m, y)) thing.y = m[1];
    if (std::regex_search(body, m, type)) thing.type = static_cast<std::uint16_t>(std::stoi(m[1]));
    things.push_back(thing);
  }
  return things;
}

// The maps of a WAD: each marker's THINGS (Doom format) or TEXTMAP.
void AddWadMaps(const Bytes& wad, const std::string& entry, std::vector<MapThings>& maps) {
  const std::vector<testing::WadLump> lumps = testing::ReadWadLumps(wad);
  // Starts at 1 because a map's name is taken from the lump just before its THINGS or TEXTMAP. A
  // lump in first place has no marker and is passed over.
  for (std::size_t i = 1; i < lumps.size(); ++i) {
    const std::string marker(lumps[i - 1].name());
    if (lumps[i].name() == "THINGS") {
      MapThings map{entry, marker, {}};
      const Bytes& data = lumps[i].data;
      // A Doom format thing takes 10 bytes: x at 0, y at 2, angle at 4, type at 6 and flags at 8.
      // A tail shorter than a whole record is ignored.
      for (std::size_t at = 0; at + 10 <= data.size(); at += 10) {
        // Coordinates are signed and types are not: a stored y of 65532 reads as "-4", while type
        // 3004 is taken as it stands.
        map.things.push_back(
            {std::to_string(static_cast<std::int16_t>(testing::Get16(data, at))),
             std::to_string(static_cast<std::int16_t>(testing::Get16(data, at + 2))),
             testing::Get16(data, at + 6)});
      }
      maps.push_back(map);
    } else if (lumps[i].name() == "TEXTMAP") {
      maps.push_back({entry, marker, TextmapThings(TextOf(lumps[i].data))});
    }
  }
}

// The maps of a WAD file, or of each WAD entry of an archive in its order;
// an entry maps/NAME.wad names its first map NAME.
std::vector<MapThings> MapsOf(const Bytes& file) {
  std::vector<MapThings> maps;
  // ZIP data starts with the letters PK and a WAD with IWAD or PWAD, so the first two bytes are
  // enough to tell them apart.
  if (!TextOf(file).starts_with("PK")) {
    AddWadMaps(file, "", maps);
    return maps;
  }
  for (const testing::ZipEntryView& entry : testing::ViewZip(file).entries) {
    if (!entry.name.ends_with(".wad")) continue;
    // Remembers where this entry's maps begin, so that only its first one is renamed below. If the
    // entry holds no map, the size stays the same and nothing is renamed.
    const std::size_t before = maps.size();
    AddWadMaps(BytesOf(entry.data), entry.name, maps);
    if (entry.name.starts_with("maps/") && maps.size() > before) {
      // The 9 characters dropped are "maps/" (5) and ".wad" (4): "maps/map01.wad" is 14 long, so 5
      // characters from position 5 give "map01", made MAP01 by the next line.
      maps[before].map = entry.name.substr(5, entry.name.size() - 9);
      for (char& c : maps[before].map) c = static_cast<char>(std::toupper(c));
    }
  }
  return maps;
}

// The log's rows, each split into its fields; the header apart.
struct Log {
  std::string header;
  std::vector<std::vector<std::string>> rows;
  // Starts true and is cleared by the first line without a CR, so it stays true for an empty text
  // too; the header check beside it catches that case.
  bool crlf = true;  // every line ends in CR LF
};
Log ParseLog(const std::string& text) {
  Log log;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line feed still counts as a line. Then at ends up one past the text's
    // size, which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.ends_with('\r')) {
      line.pop_back();
    } else {
      log.crlf = false;
    }
    at = end + 1;
    if (first) {
      log.header = line;
      first = false;
      continue;
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Splits at each comma with no regard for quotes, which suits these tests because no name or
    // place in them holds a comma.
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;
         start = comma + 1) {
      fields.push_back(line.substr(start, comma - start));
    }
    // What follows the last comma is a field even when empty. A row that ends in a comma, as one
    // with no rule does, therefore still has nine fields, and row[8] can be read.
    fields.push_back(line.substr(start));
    log.rows.push_back(fields);
  }
  return log;
}

// The rule that keeps a type in a map, by the maps these tests build: "" for
// one drawn.
using Rules = std::map<std::pair<std::string, std::uint16_t>, std::string>;
// The rule depends on the map's name as well as the type. MAP02 and E1M8 are built from the same
// things, yet 3003 is kept as a boss only in E1M8, and 83 is "too few left" in one and "doom 1" in
// the other. A new map or type in the test data needs its entries here, or its things are expected
// to be drawn.
const Rules kRules = {
    {{"MAP01", 2013}, "redefined"}, {{"MAP01", 83}, "too few left"},
    {{"MAP02", 2013}, "redefined"}, {{"MAP02", 83}, "too few left"},
    {{"E1M8", 3003}, "boss"},       {{"E1M8", 3005}, "doom 1"},
    {{"E1M8", 2013}, "redefined"},  {{"E1M8", 83}, "doom 1"},
};

// The rows the log must hold, made from the maps before and after.
std::vector<std::vector<std::string>> ExpectedRows(const std::vector<MapThings>& before,
                                                   const std::vector<MapThings>& after,
                                                   const CategorySwitches& switches, bool exact) {
  std::vector<std::vector<std::string>> rows;
  EXPECT_EQ(before.size(), after.size());
  // The size checks above and below do not end the function, so the loops stop at the shorter side
  // instead of reading past it.
  for (std::size_t m = 0; m < before.size() && m < after.size(); ++m) {
    const MapThings& map = before[m];
    EXPECT_EQ(map.things.size(), after[m].things.size()) << map.map;
    for (std::size_t i = 0; i < map.things.size() && i < after[m].things.size(); ++i) {
      const Thing& thing = map.things[i];
      const testing::ExpectedGroup* group = testing::ExpectedGroupOf(thing.type);
      // A type in no group, or in a category switched off, must come out unchanged and gets no
      // row. The rows can thus skip numbers, since the thing column counts all the map's things.
      if (group == nullptr || !switches.Enabled(group->category)) {
        EXPECT_EQ(after[m].things[i].type, thing.type) << map.map << " thing " << i;
        continue;
      }
      const auto rule = kRules.find({map.map, thing.type});
      // --exact draws from the plain lists: no rule keeps a thing.
      const std::string word = rule == kRules.end() || exact ? "" : rule->second;
      // A kept thing still gets a row, with the same type in from and to. The reverse is not
      // demanded: a thing with no rule may show the same type twice.
      if (!word.empty()) EXPECT_EQ(after[m].things[i].type, thing.type) << map.map << " " << i;
      // The fields follow the header: entry, map, thing, x, y, category, from, to, rule. Thing 2
      // of the binary MAP01 is at 64, -7, so its row is "", MAP01, 2, 64, -7, its category, 2013,
      // 2013, redefined. The category's value indexes kCategories, so the two must keep the same
      // order.
      rows.push_back(
          {map.entry, map.map, std::to_string(i), thing.x, thing.y,
           std::string(kCategories[static_cast<std::size_t>(group->category)].option_name),
           std::to_string(thing.type), std::to_string(after[m].things[i].type), word});
    }
  }
  return rows;
}

// Holds 2013 and 83 twice each, for the redefined and too few left rows. Thing 3, an 83, is the
// one AddMap writes with its type first when the map is UDMF.
const std::vector<std::uint16_t> kMap01 = {1,    3004, 2013, 83,   2013, 83, 3001, 3005,
                                           2011, 2012, 2048, 9999, 3003, 7,  58,   2023};
// Used for both MAP02 and E1M8, so that a difference in their rules can come only from the map's
// name. The two 3003 and the 3005 give E1M8 its boss and doom 1 rows among the monsters.
const std::vector<std::uint16_t> kE1M8 = {1, 3003, 3003, 3005, 3001, 2013, 83, 2014, 2049, 3004};

Bytes DoomThingsAt(const std::vector<std::uint16_t>& types, std::int16_t step) {
  std::vector<DoomThing> things;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const auto n = static_cast<std::int16_t>(i);
    // With a step of 32, thing 1 lies at 32, -4 and thing 2 at 64, -7, so x and y cannot be
    // swapped unnoticed. On a long list x wraps around in 16 bits: thing 1024 would be at 32768
    // and is stored as -32768.
    things.push_back({static_cast<std::int16_t>(n * step), static_cast<std::int16_t>(-n * 3 - 1),
                      90, types[i], 7});
  }
  return testing::DoomThings(things);
}

// A map WAD: a binary map, or with `udmf` a TEXTMAP map, of `types`.
void AddMap(WadBuilder& wad, const std::string& name, const std::vector<std::uint16_t>& types,
            bool udmf = false) {
  // The marker must come straight before THINGS or TEXTMAP, as AddWadMaps takes the map's name
  // from there.
  wad.Add(name);
  if (!udmf) {
    wad.AddDoomThings("THINGS", DoomThingsAt(types, 32));
    // Sizes that are whole records of the Doom format: one linedef, one sidedef, two vertexes and,
    // below, one sector.
    wad.Add("LINEDEFS", Bytes(14)).Add("SIDEDEFS", Bytes(30)).Add("VERTEXES", Bytes(8));
    wad.Add("SECTORS", Bytes(26));
    return;
  }
  std::string text = "namespace = \"doom\";\n";
  for (std::size_t i = 0; i < types.size(); ++i) {
    // Places as written: a float, an integer, a sign; one block puts its
    // type first.
    const std::string x = i % 2 ? std::to_string(i * 16) : std::to_string(i) + ".5";
    // Thing 3 becomes "thing { type = 83; x = 48; y = -8.0; }" in MAP01, on one line. The others
    // span several lines with a comment before the brace: thing 2 has x = 2.5 and y = -2.25. A log
    // that reformatted numbers would turn -8.0 into something else and fail the comparison.
    text += i == 3 ? "thing { type = " + std::to_string(types[i]) + "; x = " + x + "; y = -8.0; }\n"
                   : "thing // " + std::to_string(i) + "\n{\n  x = " + x +
                         ";\n  y = " + std::to_string(-static_cast<int>(i)) +
                         ".25;\n  type = " + std::to_string(types[i]) + ";\n}\n";
  }
  // A block with an x and a y that is no thing, so it must add no row and shift no thing's number.
  text += "vertex { x = 0.0; y = 0.0; }\n";
  wad.Add("TEXTMAP", BytesOf(text)).Add("ENDMAP");
}

Bytes PatchedWad(bool udmf) {
  // The patch lump comes before the maps and must apply to each of them. Only MAP01 follows the
  // udmf switch; the other two stay binary, so a UDMF case covers both formats in one file.
  WadBuilder wad;
  wad.Add("DEHACKED", BytesOf(kPatch));
  AddMap(wad, "MAP01", kMap01, udmf);
  AddMap(wad, "MAP02", kE1M8);
  AddMap(wad, "E1M8", kE1M8);
  return wad.Build();
}

Bytes PatchedArchive() {
  // One entry under maps/, whose lower-case file name gives the map's name, and one outside it
  // with two maps, which keep their markers' names. The patch is an entry of its own here, not a
  // lump.
  WadBuilder map01, mapset;
  AddMap(map01, "MAP01", kMap01);
  AddMap(mapset, "E1M8", kE1M8);
  AddMap(mapset, "MAP02", kE1M8, /*udmf=*/true);
  return testing::BuildZip({{.name = "DEHACKED.deh", .data = kPatch},
                            {.name = "maps/map01.wad", .data = TextOf(map01.Build())},
                            {.name = "mapset.wad", .data = TextOf(mapset.Build())}});
}

class CliLog : public testing::CliFolder {
 protected:
  // Runs `args` with FILE (a copy of `file` under `name`) last; returns what
  // the run left of the file.
  Bytes RunOn(const std::string& name, const Bytes& file, std::vector<std::string> args,
              testing::ProgramResult* result = nullptr) {
    const std::string path = Write(name, file);
    args.push_back(path);
    const testing::ProgramResult ran = Run(args);
    // Does not stop the caller: after a failed run the file is still read and returned, so the
    // comparisons that follow may fail too.
    EXPECT_EQ(ran.status, 0) << ran.err;
    if (result) *result = ran;
    return ReadBytes(path);
  }
};

TEST_F(CliLog, EachRowIsAThingAsItWasAndAsTheRunLeftIt) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::string> options;
    CategorySwitches switches;
  };
  const Bytes wad = PatchedWad(false);
  const Bytes archive = PatchedArchive();
  const Bytes udmf = PatchedWad(true);
  const std::vector<Case> cases = {
      {"a WAD, in place", wad, {}, {}},
      {"a WAD, dry run", wad, {"--dry-run"}, {}},
      {"a WAD, powerups only",
       wad,
       {"--only", "powerups"},
       testing::OnlySwitch(Category::kPowerUps)},
      {"a WAD, --exact", wad, {"--exact"}, {}},
      {"an archive, in place", archive, {}, {}},
      {"an archive, dry run", archive, {"--dry-run"}, {}},
      {"a WAD with a UDMF map, in place", udmf, {}, {}},
      {"a WAD with a UDMF map, dry run", udmf, {"--dry-run"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TextOf(c.file).starts_with("PK") ? "in.pk3" : "in.wad";
    const bool dry = c.options.size() == 1 && c.options[0] == "--dry-run";
    std::vector<std::string> args = {"--seed", "5"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The run without the log, and without --dry-run, gives what the things
    // become.
    std::vector<std::string> plain = args;
    // The options were added last, so for a dry run the last argument is --dry-run itself. Adding
    // anything after the options above would make this drop the wrong argument.
    if (dry) plain.pop_back();
    const Bytes without_log = RunOn("plain-" + name, c.file, plain);
    const std::string log = dir_.File("log.csv");
    // An existing log is a usage error without --force, so the one from the case before has to go
    // first.
    std::filesystem::remove(log);
    std::vector<std::string> logged = args;
    logged.insert(logged.end(), {"--log", log});
    // Same seed and same bytes as the plain run, under another name, so any difference in the
    // result comes from --log.
    const Bytes with_log = RunOn(name, c.file, logged);
    // The log changes no draw, and a dry run writes nothing.
    EXPECT_EQ(with_log, dry ? c.file : without_log);

    const Log parsed = ParseLog(testing::ReadText(log));
    EXPECT_EQ(parsed.header, "entry,map,thing,x,y,category,from,to,rule");
    EXPECT_TRUE(parsed.crlf);
    const bool exact = c.options.size() == 1 && c.options[0] == "--exact";
    const std::vector<std::vector<std::string>> expected =
        ExpectedRows(MapsOf(c.file), MapsOf(without_log), c.switches, exact);
    // Ends the test on a mismatch, because the loop below indexes both lists by the same r.
    ASSERT_EQ(parsed.rows.size(), expected.size()) << testing::ReadText(log);
    for (std::size_t r = 0; r < expected.size(); ++r) {
      EXPECT_EQ(parsed.rows[r], expected[r]) << "row " << r;
    }
    // Enough rows of each rule to mean something.
    std::map<std::string, int> rules;
    // Counts rows by their last field. A rule that is absent reads as 0 below, so a case whose
    // data stopped reaching a rule fails instead of passing with nothing compared.
    for (const auto& row : parsed.rows) ++rules[row[8]];
    EXPECT_GT(rules[""], 0);
    // Boss rows are monsters, so this is skipped when only powerups are on. The soul sphere and
    // megasphere rules are still checked in that case, and --exact expects no rule at all.
    if (!exact && c.switches.Enabled(Category::kMonsters)) {
      EXPECT_GT(rules["boss"], 0);
      EXPECT_GT(rules["doom 1"], 0);
    }
    if (!exact) {
      EXPECT_GT(rules["redefined"], 0);
      EXPECT_GT(rules["too few left"], 0);
    }
  }
}

TEST_F(CliLog, ADashWritesTheLogToStandardOutputAndTheReportToStandardError) {
  const Bytes wad = PatchedWad(true);
  const std::string log = dir_.File("log.csv");
  RunOn("a.wad", wad, {"--seed", "9", "--log", log});
  testing::ProgramResult result;
  RunOn("b.wad", wad, {"--seed", "9", "--log", "-"}, &result);
  // Equal although the two FILEs have different names: the log names archive entries and maps, not
  // the FILE. It also shows that nothing of the report is mixed into standard output.
  EXPECT_EQ(result.out, testing::ReadText(log));
  EXPECT_TRUE(result.err.starts_with("seed 9\n")) << result.err;
  EXPECT_NE(result.err.find("  total: "), std::string::npos) << result.err;
}

TEST_F(CliLog, AFailedRunLeavesNoLog) {
  // Rows enough to reach the file before the failure: the first map's, then
  // an allocation the second map's TEXTMAP needs fails.
  std::vector<std::uint16_t> many(6000, 3004);
  WadBuilder map01, map02;
  AddMap(map01, "MAP01", many);
  // As a TEXTMAP these come to well over 2 million characters, past the 1048576 given to the shim
  // below, while the first map's THINGS take only 6000 times 10 bytes.
  std::vector<std::uint16_t> more(40000, 2048);
  AddMap(map02, "MAP02", more, /*udmf=*/true);
  const Bytes archive =
      testing::BuildZip({{.name = "maps/MAP01.wad", .data = TextOf(map01.Build())},
                         {.name = "maps/MAP02.wad", .data = TextOf(map02.Build())}});
  const std::string in = Write("in.pk3", archive);
  const std::string log = dir_.File("log.csv");
  std::vector<std::string> args = testing::WithStopAtShim(
      MORVANE_FAIL_NEW_SHIM, {"MORVANE_FAIL_NEW_FROM=" + std::to_string(1 << 20)});
  // The program and its arguments follow the shim's settings, since env takes what comes after its
  // settings as the command to run.
  args.insert(args.end(), {MORVANE_CLI, "--seed", "1", "--log", log, in});
  const testing::ProgramResult result = testing::RunProgram("/usr/bin/env", args, dir_);
  ASSERT_EQ(result.status, 1) << result.out << result.err;
  // It failed in the second map, after the first map's rows.
  EXPECT_NE(result.out.find("maps/MAP01.wad  MAP01     Doom   things    6000"), std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("memory"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(log));
  // Nor any hidden file it was written under.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".log.csv")) << entry.path();
  }
  // The first map had already been shuffled and reported, yet the archive must keep its old bytes,
  // as the rebuilt one was not finished.
  EXPECT_EQ(ReadBytes(in), archive);
  // Without the failure, the same run writes the log.
  ASSERT_EQ(Run({"--seed", "1", "--log", log, in}).status, 0);
  // More than the first map's 6000 things, so rows of the second map are in the log too.
  EXPECT_GT(ParseLog(testing::ReadText(log)).rows.size(), 6000u);
}

TEST_F(CliLog, UsageErrorsWriteNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // FILE is "a.wad", the existing log "old.csv"
    const char* error;
  };
  const std::vector<Case> cases = {
      {"--log - with --json",
       {"--log", "-", "--json", "a.wad"},
       "--log - and --json cannot go together"},
      {"an existing log", {"--log", "old.csv", "a.wad"}, "exists; use --force to replace it"},
      {"a log with two FILEs", {"--log", "new.csv", "a.wad", "b.wad"}, "--log takes one FILE"},
      {"a log that is FILE",
       {"--force", "--log", "a.wad", "a.wad"},
       "which the run reads or writes"},
      {"a log that is a folder", {"--log", "sub", "a.wad"}, "is a folder"},
      {"a log that is the backup",
       {"--backup", "--log", "a.wad.bak", "a.wad"},
       "which the run reads or writes"},
      {"--force with --log -", {"--force", "--log", "-", "a.wad"}, "--force goes with"},
      {"a log that is the PWAD",
       {"--force", "--log", "new.csv", "--pwad", "new.csv", "a.wad"},
       "which the run reads or writes"},
  };
  const Bytes wad = PatchedWad(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written afresh for each case, so that one which wrongly changed a file cannot spoil the
    // cases after it.
    Write("a.wad", wad);
    Write("b.wad", wad);
    Write("old.csv", BytesOf("old"));
    std::filesystem::create_directory(dir_.File("sub"));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      // Options and the lone dash are passed as they are; any other word becomes a path in the
      // test's folder.
      args.push_back(arg.starts_with('-') ? arg : dir_.File(arg));
    }
    const testing::ProgramResult result = Run(args);
    // 2 is the status for a usage error, apart from the 1 of a run that started and failed.
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(dir_.File("a.wad")), wad);
    EXPECT_EQ(testing::ReadText(dir_.File("old.csv")), "old");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("new.csv")));
    // The backup must be missing as well, which shows that the clash of names is found before any
    // work on FILE begins.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("a.wad.bak")));
  }
  // With --force the existing log is replaced.
  ASSERT_EQ(Run({"--force", "--log", dir_.File("old.csv"), dir_.File("a.wad")}).status, 0);
  EXPECT_TRUE(testing::ReadText(dir_.File("old.csv")).starts_with("entry,map,"));
}

// -- The JSON report ---------------------------------------------------------

using Json = nlohmann::json;

TEST_F(CliLog, TheJsonReportsCountsAreThoseOfTheFiles) {
  struct Case {
    const char* what;
    Bytes file;
    const char* kind;
    bool dry_run;
  };
  const std::vector<Case> cases = {
      {"a WAD", PatchedWad(false), "wad", false},
      {"a WAD with a UDMF map, dry run", PatchedWad(true), "wad", true},
      {"an archive", PatchedArchive(), "archive", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("in.") + (c.kind[0] == 'a' ? "pk3" : "wad");
    // Gives the changed types even for the dry run, whose own FILE stays as it was: the JSON must
    // count what the draw would change.
    const Bytes after = RunOn("plain-" + name, c.file, {"--seed", "3"});
    const std::string log = dir_.File("log.csv");
    std::filesystem::remove(log);
    std::vector<std::string> args = {"--seed", "3", "--json", "--log", log};
    if (c.dry_run) args.push_back("--dry-run");
    testing::ProgramResult result;
    RunOn(name, c.file, args, &result);
    EXPECT_EQ(result.err, "");
    const Json report = Json::parse(result.out);
    EXPECT_EQ(report["format"], 1);
    EXPECT_EQ(report["program"], "morvane-cli");
    EXPECT_EQ(report["seed"], 3);
    EXPECT_EQ(report["options"]["dry_run"], c.dry_run);
    EXPECT_EQ(report["options"]["log"], log);
    ASSERT_EQ(report["files"].size(), 1u);
    const Json& file = report["files"][0];
    EXPECT_EQ(file["path"], dir_.File(name));
    EXPECT_EQ(file["kind"], c.kind);
    EXPECT_EQ(file["outcome"], "shuffled");

    const std::vector<MapThings> maps_before = MapsOf(c.file);
    const std::vector<MapThings> maps_after = MapsOf(after);
    const Log rows = ParseLog(testing::ReadText(log));
    // Stops on a mismatch, as indexing a constant JSON array past its end is undefined.
    ASSERT_EQ(file["maps"].size(), maps_before.size());
    std::int64_t all_changed = 0;
    for (std::size_t m = 0; m < maps_before.size(); ++m) {
      const Json& map = file["maps"][m];
      const MapThings& before = maps_before[m];
      SCOPED_TRACE(before.map);
      EXPECT_EQ(map["entry"], before.entry.empty() ? Json(nullptr) : Json(before.entry));
      EXPECT_EQ(map["map"], before.map);
      EXPECT_EQ(map["game"], "Doom");
      EXPECT_EQ(map["things"], before.things.size());
      std::int64_t changed = 0;
      for (std::size_t i = 0; i < before.things.size(); ++i) {
        // Adds 1 for each thing whose type differs. A thing that drew its own type again counts as
        // unchanged, so this can be less than the number of things drawn.
        changed += before.things[i].type != maps_after[m].things[i].type;
      }
      all_changed += changed;
      EXPECT_EQ(map["changed"], changed);
      EXPECT_EQ(map["outcome"], changed > 0 ? "shuffled" : "unchanged");
      std::map<std::string, std::int64_t> kept;
      for (const auto& row : rows.rows) {
        // Matches on entry and map together, since maps in different entries of an archive could
        // share a name. The rows come from the log of the same run, so the two reports are checked
        // against each other.
        if (row[0] == before.entry && row[1] == before.map && !row[8].empty()) ++kept[row[8]];
      }
      for (const char* rule : {"boss", "doom 1", "redefined", "too few left"}) {
        // A rule without rows reads as 0 here, so the JSON must spell out its zeros. With the size
        // check below, no fifth rule can slip in.
        EXPECT_EQ(map["kept"][rule], kept[rule]) << rule;
      }
      EXPECT_EQ(map["kept"].size(), 4u);
      EXPECT_TRUE(map["notes"].is_array());
    }
    EXPECT_EQ(file["total"]["changed"], all_changed);
    EXPECT_EQ(file["total"]["maps"], maps_before.size());
  }
}

TEST_F(CliLog, TheJsonReportTellsMapsLeftAloneAndFilesThatFailed) {
  WadBuilder wad;
  AddMap(wad, "MAP01", kMap01);
  wad.Add("MAP02").Add("TEXTMAP", BytesOf("namespace = \"heretic\";\nthing { x = 1.0; y = 2.0; "
                                          "type = 3004; }\n"));
  wad.Add("ENDMAP");
  Write("good.wad", wad.Build());
  Write("bad.wad", BytesOf("not a WAD at all"));
  const testing::ProgramResult result =
      Run({"--seed", "4", "--json", dir_.File("good.wad"), dir_.File("bad.wad")});
  // One failed FILE makes the status 1, though the other was shuffled and is reported in full.
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("bad.wad"), std::string::npos) << result.err;
  const Json report = Json::parse(result.out);
  ASSERT_EQ(report["files"].size(), 2u);
  const Json& good = report["files"][0];
  EXPECT_EQ(good["outcome"], "shuffled");
  ASSERT_EQ(good["maps"].size(), 2u);
  EXPECT_EQ(good["maps"][1]["outcome"], "left alone");
  EXPECT_EQ(good["maps"][1]["game"], "Heretic");
  EXPECT_EQ(good["maps"][1]["notes"], Json::array({"left alone: namespace \"heretic\""}));
  const Json& bad = report["files"][1];
  EXPECT_EQ(bad["outcome"], "failed");
  // Null, as the contents are neither a WAD nor an archive. The file still has its place in the
  // list, with an empty maps array instead of a missing one.
  EXPECT_EQ(bad["kind"], nullptr);
  EXPECT_EQ(bad["maps"], Json::array());
  EXPECT_NE(bad["error"].get<std::string>().find("bad.wad"), std::string::npos);
}

// -- Kept counts by their rule -----------------------------------------------

TEST_F(CliLog, KeptThingsAreCountedByTheRuleThatKeptThem) {
  struct Case {
    const char* what;
    const char* patch;  // a DEHACKED lump, or none
    const char* map;
    std::vector<std::uint16_t> types;
    std::map<std::string, int> kept;
    const char* note;  // the report's rules note
  };
  // The first case has three 2013, kept as redefined, and four 83, kept for too few types; its
  // 3004 is drawn and counted nowhere. In E1M8 the 3003 pair counts as boss and the 3005 as doom
  // 1, while the 3004, drawn from Doom 1 types only, shows in the note but not in the kept counts.
  const std::vector<Case> cases = {
      {"a soul sphere patched",
       kPatch,
       "MAP01",
       {2013, 2013, 2013, 83, 83, 83, 83, 3004},
       {{"redefined", 3}, {"too few left", 4}},
       "(rules: 3 kept for what a patch redefines; 4 kept: too few types left to draw from, for "
       "Megasphere (83))"},
      {"the stimpack redefined",
       "Patch File for DeHackEd v3.0\n\nThing 54 (Stimpack)\nID # = 2011\nWidth = 20\n",
       "MAP01",
       {2011, 2012, 2012, 2018},
       {{"redefined", 1}, {"too few left", 2}},
       "(rules: 1 kept for what a patch redefines; 2 kept: too few types left to draw from, for "
       "Medikit (2012))"},
      {"a boss map of Doom 1",
       nullptr,
       "E1M8",
       {3003, 3003, 3005, 3004},
       {{"boss", 2}, {"doom 1", 1}},
       "(rules: 2 bosses kept for the exit; 1 drawn from Doom 1 types only; 1 kept, no other Doom "
       "1 "
       "type)"},
      {"an imp patched",
       "Patch File for DeHackEd v3.0\n\nThing 12 (Imp)\nSpeed = 20\n",
       "MAP01",
       {3001, 3001, 3004, 9},
       {{"redefined", 2}},
       "(rules: 2 kept for what a patch redefines)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WadBuilder wad;
    if (c.patch) wad.Add("DEHACKED", BytesOf(c.patch));
    AddMap(wad, c.map, c.types);
    const Bytes file = wad.Build();
    testing::ProgramResult text;
    RunOn("text.wad", file, {"--seed", "2"}, &text);
    EXPECT_NE(text.out.find(c.note), std::string::npos) << text.out;
    testing::ProgramResult json;
    // The same bytes and seed as the text run, so the note and the JSON counts describe one and
    // the same result.
    RunOn("json.wad", file, {"--seed", "2", "--json"}, &json);
    const Json kept = Json::parse(json.out)["files"][0]["maps"][0]["kept"];
    for (const char* rule : {"boss", "doom 1", "redefined", "too few left"}) {
      const auto want = c.kept.find(rule);
      // A rule the case does not list must be reported as 0, so a thing counted under the wrong
      // rule fails twice: once where it is missing and once where it is too many.
      EXPECT_EQ(kept[rule], want == c.kept.end() ? 0 : want->second) << rule;
    }
  }
}

}  // namespace
}  // namespace morvane
