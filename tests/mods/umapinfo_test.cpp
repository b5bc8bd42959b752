/*
 * Checks ParseUmapinfo, which turns the text of a UMAPINFO lump into map entries, chiefly through
 * the thing numbers that bossaction lines leave in an entry's boss_types. Three outcomes are held
 * apart: sound text that sets, empties or leaves alone the boss list; a bossaction skipped with a
 * message in warnings; and damaged text, for which UmapinfoError carries a line and a reason.
 * Short literals go to the parser directly or through BossesOf, and the last test alters a sound
 * lump byte by byte. The tests share no state.
 */
#include "mods/umapinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

using Types = std::vector<ThingType>;

// The boss list of `map` after parsing `text`; nullopt when it has none.
std::optional<Types> BossesOf(const std::string& text, const std::string& map = "MAP07") {
  // A map that is missing and a map without a boss list both give nullopt, so a test that must
  // tell them apart has to look at info.maps itself. The parser stores map names in upper case, so
  // the name passed here must be in upper case too.
  const Umapinfo info = ParseUmapinfo(text);
  const auto entry = info.maps.find(map);
  if (entry == info.maps.end()) return std::nullopt;
  return entry->second.boss_types;
}

TEST(Umapinfo, ClassNamesGiveTheirThingNumbers) {
  struct Case {
    const char* name;
    Types types;  // empty: a class that no map places
  };
  const std::vector<Case> cases = {
      {"Fatso", {67}},
      {"Arachnotron", {68}},
      {"BaronOfHell", {3003}},
      {"HellKnight", {69}},
      {"SpiderMastermind", {7}},
      {"Cyberdemon", {16}},
      {"Cacodemon", {3005}},
      {"PainElemental", {71}},
      {"Revenant", {66}},
      {"Archvile", {64}},
      {"ZombieMan", {3004}},
      {"ShotgunGuy", {9}},
      {"ChaingunGuy", {65}},
      {"DoomImp", {3001}},
      {"Demon", {3002}},
      {"Spectre", {58}},
      {"LostSoul", {3006}},
      {"WolfensteinSS", {84}},
      {"CommanderKeen", {72}},  // in no candidate list: kept all the same
      {"BossBrain", {88}},
      {"Megasphere", {83}},
      {"NonsolidMeat4", {60}},  // the engines' table lists it before NonsolidMeat3
      {"NonsolidMeat3", {61}},
      {"BrainStem", {81}},  // the last of the original classes
      {"MBFHelperDog", {888}},
      {"MusicChanger", {14164}},
      {"Stalagtite", {47}},
      {"Slalagtite", {47}},  // PrBoom+'s spelling
      {"fatso", {67}},
      {"CYBERDEMON", {16}},
      {"Rocket", {}},
      {"DoomPlayer", {}},
      {"Deh_Actor_145", {}},
      {"deh_actor_249", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tag is 4 because special 23 with tag 0 would be dropped with a warning, and then no row
    // could pass.
    const std::string text = std::string("MAP MAP07 { bossaction = ") + c.name + ", 23, 4 }";
    const Umapinfo info = ParseUmapinfo(text);
    // A known class that no map places is not an error. Rocket gives no warning and a boss list
    // that is present but empty, while an unknown name gives a warning and adds nothing.
    EXPECT_TRUE(info.warnings.empty());
    // This is an ASSERT because the next line dereferences the optional, which is undefined
    // behaviour when it holds nothing.
    ASSERT_TRUE(info.maps.at("MAP07").boss_types);
    EXPECT_EQ(*info.maps.at("MAP07").boss_types, c.types);
  }
}

TEST(Umapinfo, UnknownClassIsReportedAndOnlyItsEntrySkipped) {
  const Umapinfo info = ParseUmapinfo(
      "MAP MAP07\n"
      "{\n"
      "  bossaction = Fatso, 23, 1\n"
      "  bossaction = Mancubus, 23, 1\n"
      "  bossaction = Arachnotron, 23, 2\n"
      "}\n");
  // The entries on both sides of the bad one survive, so an unknown class costs its own line and
  // not the map.
  EXPECT_EQ(info.maps.at("MAP07").boss_types, (Types{67, 68}));
  ASSERT_EQ(info.warnings.size(), 1u);
  EXPECT_EQ(info.warnings[0], "line 4: unknown class \"Mancubus\" in bossaction; entry skipped");

  // The numbered names are accepted from Deh_Actor_145 to Deh_Actor_249, so 144 and 250 probe just
  // outside both ends. A leading zero or missing digits also make the name unknown.
  for (const char* name :
       {"Minotaur", "Deh_Actor_144", "Deh_Actor_250", "Deh_Actor_0145", "Deh_Actor_", "Imp"}) {
    SCOPED_TRACE(name);
    const Umapinfo alone =
        ParseUmapinfo(std::string("MAP E1M8 { bossaction = ") + name + ", 23, 1 }");
    // With its only bossaction skipped, the map must have no list at all. An empty list would mean
    // that the map has no bosses, which is a different answer.
    EXPECT_FALSE(alone.maps.at("E1M8").boss_types) << "the map's defaults must stay";
    EXPECT_EQ(alone.warnings.size(), 1u);
  }
}

TEST(Umapinfo, ClearDropsTheListAndLaterEntriesAddAgain) {
  // Comparing an optional with Types{} is true only if it holds an empty list; nullopt is unequal
  // to it. These lines therefore prove that clear sets an empty list rather than leaving the list
  // unset.
  EXPECT_EQ(BossesOf("MAP MAP07 { bossaction = clear }"), Types{});
  EXPECT_EQ(BossesOf("MAP MAP07 { bossaction = Fatso, 23, 1 bossaction = clear }"), Types{});
  EXPECT_EQ(BossesOf("MAP MAP07 { bossaction = clear bossaction = Cyberdemon, 23, 1 }"), Types{16});
  EXPECT_EQ(BossesOf("MAP MAP07 { bossaction = CLEAR }"), Types{});
  EXPECT_THROW(ParseUmapinfo("MAP MAP07 { bossaction = clear, 1 }"), UmapinfoError);
  // Cleared, as against naming bosses that no map places.
  for (const auto& [text, cleared] : std::vector<std::pair<std::string, bool>>{
           {"bossaction = clear", true},
           {"bossaction = Fatso, 23, 1 bossaction = clear", true},
           {"bossaction = clear bossaction = Rocket, 23, 1", false},
           {"bossaction = Rocket, 23, 1", false}}) {
    // In all four rows boss_types ends up empty, so only bosses_cleared can tell them apart. In
    // the third row, the Rocket entry after clear turns the flag off again although it adds no
    // thing number.
    EXPECT_EQ(ParseUmapinfo("MAP MAP07 { " + text + " }").maps.at("MAP07").bosses_cleared, cleared)
        << text;
  }
}

TEST(Umapinfo, BossListsKeepOrderAndNoDuplicates) {
  // The second fatso matches the first in spite of its case and its different special and tag, so
  // 67 stays once and in first place. Its tag 0 is allowed because special 11 is an exit. Rocket
  // adds no number, which leaves 67, 68.
  EXPECT_EQ(BossesOf("MAP MAP07 { bossaction = Fatso, 23, 1 bossaction = Arachnotron, 30, 2 "
                     "bossaction = fatso, 11, 0 bossaction = Rocket, 23, 3 }"),
            (Types{67, 68}));
}

TEST(Umapinfo, TagZeroOnlyForExits) {
  // Engines drop a tag-0 action whose special is no exit: the defaults stay.
  const Umapinfo info = ParseUmapinfo("MAP E1M8 { bossaction = Cyberdemon, 23, 0 }");
  EXPECT_FALSE(info.maps.at("E1M8").boss_types);
  ASSERT_EQ(info.warnings.size(), 1u);
  EXPECT_NE(info.warnings[0].find("tag 0"), std::string::npos) << info.warnings[0];

  // The same tag 0 is kept for each of these exit specials, so the rule depends on the special and
  // the tag together.
  for (int exit : {11, 51, 52, 124}) {
    EXPECT_EQ(
        BossesOf("MAP E1M8 { bossaction = Cyberdemon, " + std::to_string(exit) + ", 0 }", "E1M8"),
        Types{16})
        << exit;
  }
}

TEST(Umapinfo, CommentsAndStringsMayHoldAnything) {
  // The comment openers and braces inside the quoted strings must stay text, and the braces and
  // entries inside comments must vanish. Empty comments also stand in for spaces between tokens.
  // Newlines inside comments still count, or the warning for Nobody would name a line before 9.
  const Umapinfo info = ParseUmapinfo(
      "// UMAPINFO for a test { bossaction = Fatso, 1, 1 }\n"
      "/* map list\n"
      "   MAP MAP01 { } */ map /* here */ map07 // the name\n"
      "{ // open\n"
      "  levelname /* before = */ = \"Brace } and // and /* inside\"\n"
      "  intertext = \"Line one \\\"quoted\\\"\", // the text goes on\n"
      "    \"line \\\\ two\"\n"
      "  bossaction/**/=/**/Arachnotron/**/,/**/23/**/,/**/5\n"
      "  bossaction = Nobody, 23, 5 /* reported on line 9 */\n"
      "}\n"
      "/* the end */");
  // One entry proves that the MAP01 inside the block comment was not read as a map.
  ASSERT_EQ(info.maps.size(), 1u);
  EXPECT_EQ(info.maps.at("MAP07").boss_types, Types{68});
  ASSERT_EQ(info.warnings.size(), 1u);
  EXPECT_EQ(info.warnings[0].substr(0, 8), "line 9: ");
}

TEST(Umapinfo, KeysInAnyCaseAndOrderAndEveryKnownKey) {
  // Each key gets a value of the kind it accepts, since a wrong kind throws. MAP01 adds the clear
  // form of episode and a negative hexadecimal partime.
  const Umapinfo info = ParseUmapinfo(R"(
    MAP E1M7
    {
        LevelName = "The Hidden Cave"
        nextsecret = "MAP32"
        BOSSACTION = BaronOfHell, 103, 5
        skytexture =  "sky2"
        intertext = "You have beaten the shit",
            "out of those big barons",
            "and now must continue the fight."
        label = clear
        author = "Someone"
        levelpic = "WILV06"
        next = "E1M8"
        music = "D_E1M7"
        exitpic = "WIMAP0"
        enterpic = "WIMAP0"
        partime = 165
        endgame = false
        endpic = "CREDIT"
        endbunny = FALSE
        enddemon = true
        endpalette = "PLAYPAL"
        endcast = false
        nointermission = true
        intertextsecret = clear
        interbackdrop = "FLOOR4_8"
        intermusic = "D_VICTOR"
        episode = "M_EPI1", "Knee-Deep", "k"
        jumping = disallow
        crouching = Allow
        freeaim = require
    }
    MAP map01 { label = "Here: " episode = clear partime = -0x10 }
  )");
  EXPECT_TRUE(info.warnings.empty());
  EXPECT_EQ(info.maps.at("E1M7").boss_types, Types{3003});
  EXPECT_FALSE(info.maps.at("MAP01").boss_types);
}

TEST(Umapinfo, UnknownKeysOfSoundSyntaxAreSkipped) {
  // The values of an unknown key run on for as long as commas join them, so the first word without
  // a comma before it starts the next key. If skipping stopped too early or too late, the Fatso
  // entry at the end would be lost.
  EXPECT_EQ(BossesOf("MAP MAP07 { MyPort_Bloom = true  DSDADoom_SpecialAction = \"Fatso\", "
                     "\"Thing\", 1, 2  future = 1.5, -3, +.25e2, \"x\", some_word, 0x1F "
                     "bossaction = Fatso, 23, 1 }"),
            Types{67});
}

TEST(Umapinfo, MapNamesAreAnyLumpNameAndLaterEntriesReplace) {
  // Names are stored in upper case, so e1m10 is found as E1M10, and the quoted form allows
  // characters such as a hyphen. Replacement is of the whole entry: the second MAP07 sets only
  // levelname, and the bosses of the first do not carry over.
  const Umapinfo info = ParseUmapinfo(
      "MAP e1m10 { bossaction = Fatso, 23, 1 }\n"
      "MAP \"Level-1\" { bossaction = clear }\n"
      "MAP MAP07 { bossaction = Fatso, 23, 1 }\n"
      "MAP map07 { levelname = \"again\" }\n");
  EXPECT_EQ(info.maps.at("E1M10").boss_types, Types{67});
  EXPECT_EQ(info.maps.at("LEVEL-1").boss_types, Types{});
  EXPECT_FALSE(info.maps.at("MAP07").boss_types) << "the second MAP07 replaces the first";
}

TEST(Umapinfo, EmptyTextHasNoMaps) {
  for (const char* text : {"", " \n\t\r\n", "// only a comment", "/* only\n a comment */"}) {
    const Umapinfo info = ParseUmapinfo(text);
    EXPECT_TRUE(info.maps.empty());
    EXPECT_TRUE(info.warnings.empty());
  }
}

TEST(Umapinfo, DamagedTextThrowsWithLineAndReason) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string reason;  // the start of the reason
  };
  const std::vector<Case> cases = {
      {"MAP07 { }", 1, "expected MAP, found \"MAP07\""},
      {"MAP { }", 1, "expected a map name after MAP"},
      {"MAP \"\" { }", 1, "the map name is empty"},
      {"MAP MAP07\n\n levelname = \"x\" }", 3, "expected \"{\" after MAP MAP07"},
      {"MAP MAP07 {\n levelname = \"x\"\n", 1, "the entry of MAP MAP07 is never closed"},
      {"MAP MAP07 {\n levelname \"x\" }", 2, "expected \"=\" after levelname"},
      {"MAP MAP07 {\n levelname = }", 2, "expected a value for levelname, found \"}\""},
      {"MAP MAP07 {\n levelname = \"x\", }", 2, "expected a value for levelname"},
      {"MAP MAP07 { = 1 }", 1, "expected a key, found \"=\""},
      {"MAP MAP07 {\n\n levelname = \"x }", 3, "a quoted string is never closed"},
      {"MAP MAP07 { /* levelname = \"x\"\n }", 1, "a /* comment is never closed"},
      {"MAP MAP07 {\n levelname = \"x\";\n}", 2, "unexpected character ';'"},
      {std::string("MAP MAP07 {\n}\n\0", 15), 3, "unexpected character 0x00"},
      {"MAP MAP07 { partime = 12abc }", 1, "\"12a\" is not a number"},
      {"MAP MAP07 {\n levelname = 5 }", 2, "levelname takes one quoted string"},
      {"MAP MAP07 { levelname = \"a\", \"b\" }", 1, "levelname takes one quoted string"},
      {"MAP MAP07 { partime = \"90\" }", 1, "partime takes one whole number"},
      {"MAP MAP07 { partime = 1.5 }", 1, "partime takes one whole number"},
      {"MAP MAP07 { endgame = maybe }", 1, "endgame takes true or false"},
      {"MAP MAP07 { jumping = never }", 1, "jumping takes disallow, allow or require"},
      {"MAP MAP07 { label = other }", 1, "label takes one quoted string or clear"},
      {"MAP MAP07 { intertext = \"a\", clear }", 1, "intertext takes quoted strings or clear"},
      {"MAP MAP07 { episode = \"a\", \"b\", \"c\", \"d\" }", 1, "episode takes one to three"},
      {"MAP MAP07 {\n\n bossaction = Fatso, 23 }", 3, "bossaction takes clear, or a class"},
      {"MAP MAP07 { bossaction = Fatso, 23, 1, 2 }", 1, "bossaction takes clear"},
      {"MAP MAP07 { bossaction = \"Fatso\", 23, 1 }", 1, "bossaction takes clear"},
      {"MAP MAP07 { bossaction = Fatso, x, 1 }", 1, "bossaction takes clear"},
      {"MAP MAP07 { bossaction = Fatso, 23, 99999999999 }", 1, "bossaction takes clear"},
      {"MAP MAP07 { bossaction = 5, 23, 1 }", 1, "bossaction takes clear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // Returning normally reaches ADD_FAILURE. An exception of another type is not caught here
      // and fails the test as well.
      ParseUmapinfo(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const UmapinfoError& error) {
      EXPECT_EQ(error.line(), c.line);
      // Only the start of the reason is compared, so a row may leave out the tail of a long
      // message.
      EXPECT_EQ(error.reason().substr(0, c.reason.size()), c.reason) << error.reason();
      EXPECT_EQ(std::string(error.what()),
                "line " + std::to_string(c.line) + ": " + error.reason());
    }
  }
}

// Every cut of a sound lump, and every byte of it replaced, either parses or
// throws UmapinfoError: nothing reads past the text or fails otherwise.
TEST(Umapinfo, CutOrChangedTextParsesOrThrowsUmapinfoError) {
  const std::string text =
      "MAP E1M8 /* bosses */ {\n levelname = \"A \\\"q\\\" b\" // x\n"
      " bossaction = BaronOfHell, 23, 666\n partime = -0x1F intertext = \"a\", \"b\"\n"
      " future = 1.5e3, +.5, word }\nMAP \"MAP07\" { bossaction = clear }\n";
  // If the unaltered text did not parse, failures below would say nothing about the cuts and
  // changes.
  ASSERT_NO_THROW(ParseUmapinfo(text));
  std::size_t failures = 0;
  // Only UmapinfoError is counted. Another exception type escapes the lambda and fails the test.
  auto try_parse = [&failures](const std::string& variant) {
    try {
      ParseUmapinfo(variant);
    } catch (const UmapinfoError&) {
      ++failures;
    }
  };
  for (std::size_t cut = 0; cut < text.size(); ++cut) try_parse(text.substr(0, cut));
  const char replacements[] = {'\0', '"', '/', '*', '\\', '{',  '}',
                               '=',  ',', '-', '.', 'x',  '\n', '\xff'};
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (char c : replacements) {
      std::string variant = text;
      variant[at] = c;
      try_parse(variant);
    }
  }
  // There is one cut per byte and 14 replacements per byte, so 15 times text.size() variants are
  // tried. Asking for more than text.size() failures guards against a parser that accepts nearly
  // everything.
  EXPECT_GT(failures, text.size()) << "the cuts and changes should mostly fail";
}

}  // namespace
}  // namespace morvane
