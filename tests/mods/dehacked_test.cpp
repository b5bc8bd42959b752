#include "mods/dehacked.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mods/redefined_types.h"
#include "support/patch_testing.h"

namespace morvane {
namespace {

using testing::Found;
using testing::FoundIn;

Found Read(const std::string& patch) {
  RedefinedTypes redefined;
  ReadDehacked(patch, "DEHACKED", redefined);
  EXPECT_FALSE(redefined.unreadable());
  for (const Redefinition& r : redefined.redefinitions()) EXPECT_EQ(r.source, "DEHACKED");
  return FoundIn(redefined);
}

struct PatchCase {
  const char* what;
  std::string patch;
  Found expected;
};

void ExpectCases(const std::vector<PatchCase>& cases) {
  for (const PatchCase& c : cases) {
    EXPECT_EQ(Read(c.patch), c.expected) << c.what << ":\n" << c.patch;
  }
}

const std::string kHeader = "Patch File for DeHackEd v3.0\nDoom version = 21\nPatch format = 6\n\n";

TEST(Dehacked, ThingBlocksRedefineTheirOwnNumberAndTheIdTheySet) {
  ExpectCases({
      {"a field", "Thing 12 (Imp)\nHit points = 120\n", {{3001, "Thing 12, DoomImp"}}},
      {"a new ID #",
       kHeader + "Thing 12 (Imp)\nID # = 3004\nSpeed = 12\n",
       {{3001, "Thing 12, DoomImp"}, {3004, "Thing 12's ID #"}}},
      {"MBF21 fields",
       "Thing 24 (Wolf SS)\nMBF21 Bits = LOGRAV\nInfighting group = 2\n",
       {{84, "Thing 24, WolfensteinSS"}}},
      {"only sounds",
       "Thing 12\nAlert sound = 1\nAttack sound = 2\nPain sound = 3\nDeath sound = 4\n"
       "Action sound = 5\nRip sound = 6\n",
       {}},
      {"a line that sets nothing", "Thing 12\nno equals sign here\n", {}},
      {"no fields", "Thing 12\n\nThing 13\n", {}},
      {"beyond Doom's table: its ID #",
       "Thing 150 (New monster)\nID # = 3001\nHit points = 500\n",
       {{3001, "Thing 150's ID #"}}},
      {"beyond Doom's table, no ID #", "Thing 150\nHit points = 500\n", {}},
      {"a thing no map places", "Thing 32 (Imp fireball)\nSpeed = 40\n", {}},
      {"thing 0", "Thing 0\nHit points = 1\n", {}},
      {"the number in hexadecimal, the ID # read as both engines read it",
       "Thing 0x2\nID # = 0x0BB9\n",
       {{3004, "Thing 2, ZombieMan"}, {0, "Thing 2's ID #"}, {3001, "Thing 2's ID #"}}},
  });
}

// Only the sounds are known to leave a thing as it plays: a field the list
// of known ones lacks may be one an engine applies.
TEST(Dehacked, ThingFieldsButTheSoundsCountWhateverTheirName) {
  ExpectCases({
      {"MBF21's melee range (dsda-doom, Woof)",
       "Thing 12\nMelee range = 128\n",
       {{3001, "Thing 12, DoomImp"}}},
      {"dsda-doom's blood color", "Thing 3\nBlood color = 2\n", {{9, "Thing 3, ShotgunGuy"}}},
      {"GZDoom's min missile chance",
       "Thing 9\nMin missile chance = 200\n",
       {{67, "Thing 9, Fatso"}}},
      {"a field no engine knows", "Thing 12\nSmell = 3\n", {{3001, "Thing 12, DoomImp"}}},
      {"a sound in another case", "Thing 12\nrIP SOUND = 3\n", {}},
  });
}

// What an ammo thing gives: its type's clip size and cap (Ammo), and what a
// weapon makes of the type (Weapon's ammo fields, Misc's BFG Cells/Shot).
// The backpack (8) gives a clip of each type and doubles the caps.
TEST(Dehacked, AmmoAndWeaponFieldsRedefineTheAmmoThings) {
  ExpectCases({
      {"Per ammo",
       "Ammo 0\nPer ammo = 50\n",
       {{2007, "Ammo 0 Per ammo"}, {2048, "Ammo 0 Per ammo"}, {8, "Ammo 0 Per ammo"}}},
      {"Max ammo",
       "Ammo 3\nMax ammo = 10\n",
       {{2010, "Ammo 3 Max ammo"}, {2046, "Ammo 3 Max ammo"}, {8, "Ammo 3 Max ammo"}}},
      {"shells and cells",
       "Ammo 1\nPer ammo = 2\n\nAmmo 2\nPer ammo = 2\n",
       {{2008, "Ammo 1 Per ammo"},
        {2049, "Ammo 1 Per ammo"},
        {8, "Ammo 1 Per ammo"},
        {2047, "Ammo 2 Per ammo"},
        {17, "Ammo 2 Per ammo"}}},
      {"an ammo beyond the four", "Ammo 4\nPer ammo = 5\n", {}},
      {"an ammo field no engine knows", "Ammo 1\nWeight = 3\n", {}},
      // The pistol's bullets now feed nothing, and its cells go further.
      {"a weapon's ammo type",
       "Weapon 1\nAmmo type = 2\n",
       {{2007, "Weapon 1 Ammo type"},
        {2048, "Weapon 1 Ammo type"},
        {8, "Weapon 1 Ammo type"},
        {2047, "Weapon 1 Ammo type"},
        {17, "Weapon 1 Ammo type"}}},
      {"a weapon given its own ammo type", "Weapon 2\nAmmo type = 1\n", {}},
      {"a weapon left without ammo",
       "Weapon 4\nAmmo type = 5\n",
       {{2010, "Weapon 4 Ammo type"}, {2046, "Weapon 4 Ammo type"}, {8, "Weapon 4 Ammo type"}}},
      {"the fist given shells",
       "Weapon 0\nAmmo type = 1\n",
       {{2008, "Weapon 0 Ammo type"}, {2049, "Weapon 0 Ammo type"}, {8, "Weapon 0 Ammo type"}}},
      {"MBF21's ammo per shot",
       "Weapon 5\nAmmo per shot = 2\n",
       {{2047, "Weapon 5 Ammo per shot"},
        {17, "Weapon 5 Ammo per shot"},
        {8, "Weapon 5 Ammo per shot"}}},
      {"GZDoom's ammo use and min ammo",
       "Weapon 8\nAmmo use = 3\n\nWeapon 3\nMin ammo = 5\n",
       {{2008, "Weapon 8 Ammo use"},
        {2049, "Weapon 8 Ammo use"},
        {8, "Weapon 8 Ammo use"},
        {2007, "Weapon 3 Min ammo"},
        {2048, "Weapon 3 Min ammo"}}},
      {"a field in another case",
       "weapon 6\naMMO PER SHOT = 2\n",
       {{2047, "Weapon 6 Ammo per shot"},
        {17, "Weapon 6 Ammo per shot"},
        {8, "Weapon 6 Ammo per shot"}}},
      {"the chainsaw's ammo per shot, of no ammo", "Weapon 7\nAmmo per shot = 1\n", {}},
      {"a weapon's frames and bits", "Weapon 6\nShooting frame = 442\nMBF21 Bits = SILENT\n", {}},
      {"a weapon beyond the nine", "Weapon 9\nAmmo type = 1\n", {}},
      {"the BFG's cells per shot",
       "Misc 0\nBFG Cells/Shot = 30\n",
       {{2047, "Misc BFG Cells/Shot"}, {17, "Misc BFG Cells/Shot"}, {8, "Misc BFG Cells/Shot"}}},
  });
}

TEST(Dehacked, FramesRedefineTheListedTypesWhoseChainsHoldThem) {
  ExpectCases({
      // The imp's spawn state and one reached only as a successor.
      {"a frame", "Frame 442\nDuration = 5\n", {{3001, "Frame 442"}}},
      {"a successor", "Frame 443\nNext frame = 442\n", {{3001, "Frame 443"}}},
      {"a raise state", "Frame 470\nUnknown 1 = 1\n", {{3001, "Frame 470"}}},
      // The spectre is drawn with the demon's frames, first to last.
      {"the demon's first frame",
       "Frame 475\nArgs1 = 3\n",
       {{3002, "Frame 475"}, {58, "Frame 475"}}},
      {"the demon's last frame",
       "Frame 501\nMBF21 Bits = SKILL5FAST\n",
       {{3002, "Frame 501"}, {58, "Frame 501"}}},
      {"the sprite only", "Frame 442\nSprite number = 3\nSprite subnumber = 32773\n", {}},
      {"a code pointer in a Frame block, which engines ignore", "Frame 442\nCodep Frame = 1\n", {}},
      {"S_NULL", "Frame 0\nDuration = 1\n", {}},
      {"beyond Doom's table", "Frame 1200\nDuration = 1\n", {}},
      {"the imp's fireball: projectiles are not followed", "Frame 97\nDuration = 1\n", {}},
      {"an unlisted thing's frame", "Frame 966\nDuration = 1\n", {}},
      {"the megasphere", "Frame 857\nDuration = 1\n", {{83, "Frame 857"}}},
      {"a pointer block",
       "Pointer 5 (Frame 442)\nCodep Frame = 1\n",
       {{3001, "Frame 442's pointer"}}},
      {"a pointer block that sets nothing", "Pointer 5 (Frame 442)\n", {}},
      {"BEX code pointers",
       "[CODEPTR]\nFRAME 442 = Look\nframe 475 = Chase\nFRAME 97 = Explode\n",
       {{3001, "[CODEPTR] FRAME 442"}, {3002, "[CODEPTR] FRAME 475"}, {58, "[CODEPTR] FRAME 475"}}},
      // dsda-doom hands an unplaced line back to [CODEPTR], which reads on.
      {"BEX code pointers after a stray line",
       "[CODEPTR]\nFRAME 442 = Look\n\nstray line\nFRAME 475 = Chase\n",
       {{3001, "[CODEPTR] FRAME 442"}, {3002, "[CODEPTR] FRAME 475"}, {58, "[CODEPTR] FRAME 475"}}},
  });
}

TEST(Dehacked, MiscFieldsRedefineTheItemsTheyChange) {
  ExpectCases({
      {"Max Health",
       "Misc 0\nMax Health = 300\n",
       {{2014, "Misc Max Health"},
        {2011, "Misc Max Health"},
        {2012, "Misc Max Health"},
        {2023, "Misc Max Health"}}},
      {"Max Armor", "Misc 0\nMax Armor = 300\n", {{2015, "Misc Max Armor"}}},
      {"Green Armor Class",
       "Misc 0\nGreen Armor Class = 2\n",
       {{2018, "Misc Green Armor Class"}, {2015, "Misc Green Armor Class"}}},
      {"Blue Armor Class",
       "Misc 0\nBlue Armor Class = 1\n",
       {{2019, "Misc Blue Armor Class"}, {83, "Misc Blue Armor Class"}}},
      {"the soul sphere",
       "Misc 0\nSoulsphere Health = 50\nMax Soulsphere = 150\n",
       {{2013, "Misc Soulsphere Health"}}},
      {"Megasphere Health", "Misc 0\nMegasphere Health = 150\n", {{83, "Misc Megasphere Health"}}},
      {"the other fields",
       "Misc 0\nInitial Health = 50\nInitial Bullets = 20\nGod Mode Health = 200\n"
       "IDFA Armor = 100\nIDFA Armor Class = 1\nIDKFA Armor = 100\nIDKFA Armor Class = 1\n"
       "Monsters Infight = 221\n",
       {}},
  });
}

TEST(Dehacked, OtherBlocksRedefineNothing) {
  ExpectCases({
      {"text, sounds, sprites, weapons' frames, cheats",
       kHeader + "Sound 5\nValue = 3\n\nSprite 3\nOffset = 1\n\n"
                 "Weapon 2\nAmmo type = 1\nShooting frame = 442\n\nCheat 0\nGod mode = iddqd\n",
       {}},
      {"BEX blocks",
       "[STRINGS]\nGOTARMOR = Armor!\n\n[PARS]\npar 1 1 30\n\n[SPRITES]\nTROO = IMPX\n\n"
       "[SOUNDS]\nPISTOL = BANG\n\n[MUSIC]\nE1M1 = D_RUNNIN\n\n[HELPER]\nType = 12\n",
       {}},
      // A Text block's strings are taken by their lengths, line breaks and
      // all: nothing in them starts a block.
      {"a Text block",
       "Text 20 4\nThing 12\nHit points\nBOSS\nThing 3\nSpeed = 1\n",
       {{9, "Thing 3, ShotgunGuy"}}},
      // A string continued across lines, and across a blank one.
      {"continued strings",
       "[STRINGS]\nC1TEXT = ONCE UPON A TIME \\\nThing 12 \\\n\nHit points = 5\n\nThing 3\nSpeed = "
       "1\n",
       {{9, "Thing 3, ShotgunGuy"}}},
  });
}

TEST(Dehacked, ReadsLinesAsTheEnginesDo) {
  ExpectCases({
      {"CRLF, odd case, comments",
       "Patch File for DeHackEd v3.0\r\n# Imp\r\ntHiNg 12 (Imp)\r\n#$Editor category = x\r\n"
       "  hIT POINTS=5  \r\n\r\nfRaMe 475\r\nduration = 2\r\n",
       {{3001, "Thing 12, DoomImp"}, {3002, "Frame 475"}, {58, "Frame 475"}}},
      {"an unknown block, and lines outside any",
       "Flavour 12\nHit points = 5\n\nHit points = 5\nGarbage\n",
       {}},
      // A header inside a block is a line of it to chocolate-doom and
      // dsda-doom, which end blocks at blank lines; GZDoom starts the next
      // block there.
      {"a header inside a block",
       "Thing 12\nHit points = 5\nFrame 475\nDuration = 3\n",
       {{3001, "Thing 12, DoomImp"}, {3002, "Frame 475"}, {58, "Frame 475"}}},
      {"a last line without a line break", "Thing 12\nSpeed = 3", {{3001, "Thing 12, DoomImp"}}},
      {"includes, in a lump", "INCLUDE other.deh\n", {}},
  });
}

// Where a block ends is where the engines differ most: chocolate-doom ends
// it at a blank line and knows no BEX block but [STRINGS]; dsda-doom and Woof
// end it at a blank line, or after a line that begins with a space, and read
// a BEX block on after an unplaced line; GZDoom ends it at the next line
// without "=", blank lines or not. Whatever any of them reads counts.
TEST(Dehacked, BlocksEndWhereAnyEngineEndsThem) {
  ExpectCases({
      // dsda-doom ends [STRINGS] at the blank line, the value continued or not.
      {"a [STRINGS] value continued onto a blank line",
       "[STRINGS]\nGOTARMOR = Armor! \\\n\nThing 12\nHit points = 5\n",
       {{3001, "Thing 12, DoomImp"}}},
      // chocolate-doom has no [PARS] block: the lines under it are outside
      // any, and a Thing line starts a block. (Without "Doom version" and
      // "Patch format" lines GZDoom reads no line of it.)
      {"a Thing line right under [PARS] lines",
       "Patch File for DeHackEd v3.0\n[PARS]\npar 1 1 30\nThing 12\nHit points = 5\n",
       {{3001, "Thing 12, DoomImp"}}},
      {"the same in a patch GZDoom reads too",
       kHeader + "[PARS]\npar 1 1 30\nThing 12\nHit points = 5\n",
       {{3001, "Thing 12, DoomImp"}}},
      // dsda-doom hands a line it cannot place back to [CODEPTR], which
      // reads it again.
      {"a tab-indented [CODEPTR] line after a blank line",
       "[CODEPTR]\nFRAME 442 = Look\n\n\tFRAME 475 = Chase\n",
       {{3001, "[CODEPTR] FRAME 442"}, {3002, "[CODEPTR] FRAME 475"}, {58, "[CODEPTR] FRAME 475"}}},
      // GZDoom passes blank lines over: the block runs on to a line without
      // "=".
      {"a blank line inside a block",
       "Thing 12\n\nHit points = 5\n",
       {{3001, "Thing 12, DoomImp"}}},
      // dsda-doom ends a block after a line that begins with a space, and
      // takes a block by the first letters of its line.
      {"a line that begins with a space, then a block's name run on",
       "Thing 12\n Speed = 3\nFramex 475\nDuration = 3\n",
       {{3001, "Thing 12, DoomImp"}, {3002, "Frame 475"}, {58, "Frame 475"}}},
      // 012 is 10 to sscanf's %i (chocolate-doom, dsda-doom), 12 to atoi
      // (GZDoom).
      {"a block number with a leading zero",
       "Thing 012\nSpeed = 3\n",
       {{3001, "Thing 12, DoomImp"}}},
  });
}

TEST(Dehacked, PatchesAddUpAndTheFirstOriginStands) {
  RedefinedTypes redefined;
  ReadDehacked("Thing 12\nHit points = 5\n", "DEHACKED", redefined);
  ReadDehacked("Thing 2\nID # = 3001\n\nMisc 0\nMax Armor = 5\n", "DEHACKED", redefined);
  ReadDehacked("Thing 25\nSpeed = 3\n", "maps.deh", redefined);  // the Keen: no list holds 72
  EXPECT_EQ(FoundIn(redefined), (Found{{3001, "Thing 12, DoomImp"},
                                       {3004, "Thing 2, ZombieMan"},
                                       {2015, "Misc Max Armor"},
                                       {72, "Thing 25, CommanderKeen"}}));
  EXPECT_TRUE(redefined.Contains(3001));
  EXPECT_TRUE(redefined.Contains(72));
  EXPECT_FALSE(redefined.Contains(3002));
  EXPECT_EQ(DescribeRedefinitions(redefined),
            (std::vector<std::string>{"DEHACKED: 3001 (Thing 12, DoomImp), 3004 (Thing 2, "
                                      "ZombieMan), 2015 (Misc Max Armor)"}));
}

TEST(Dehacked, AnUnreadablePatchRedefinesEveryListedType) {
  RedefinedTypes redefined;
  std::string patch = "Thing 12\nHit points = 5\n";
  patch.push_back('\0');
  patch += "Thing 3\nSpeed = 1\n";
  ReadDehacked(patch, "maps.deh", redefined);
  ASSERT_TRUE(redefined.unreadable());
  EXPECT_TRUE(redefined.redefinitions().empty());
  EXPECT_FALSE(redefined.empty());
  for (ThingType type : std::vector<ThingType>{3001, 9, 16, 2011, 83, 17, 2045})
    EXPECT_TRUE(redefined.Contains(type));
  for (ThingType type : std::vector<ThingType>{64, 2035, 1, 0, 5})
    EXPECT_FALSE(redefined.Contains(type));  // unlisted
  EXPECT_EQ(DescribeRedefinitions(redefined),
            (std::vector<std::string>{"maps.deh: unreadable (a NUL byte at offset 24, so it is "
                                      "no text); every listed type counts as redefined"}));

  RedefinedTypes large;
  ReadDehacked(std::string(static_cast<std::size_t>(kMaxPatchSize) + 1, '#'), "DEHACKED", large);
  ASSERT_EQ(large.unreadable_reasons().size(), 1u);
  EXPECT_EQ(large.unreadable_reasons()[0],
            "DEHACKED: unreadable (16777217 bytes, over the 16 MiB a patch may have)");
  RedefinedTypes at_the_bound;
  ReadDehacked(std::string(static_cast<std::size_t>(kMaxPatchSize), '#'), "DEHACKED", at_the_bound);
  EXPECT_TRUE(at_the_bound.empty());
}

TEST(Dehacked, FollowsIncludesOfFilesAndEndsCycles) {
  testing::IncludedFiles included{{
      {"base.deh", "Thing 12\nSpeed = 3\n\nINCLUDE NOTEXT more.deh\nINCLUDE missing.deh\n"},
      {"more.deh", "Thing 3\nSpeed = 3\n\nINCLUDE base.deh\nINCLUDE loop.deh\n"},
      {"loop.deh", "INCLUDE loop.deh\nThing 2\nSpeed = 1\n"},
  }};
  RedefinedTypes redefined;
  ReadDehacked(included.files.at("base.deh"), "base.deh", redefined, included.Resolver());
  EXPECT_EQ(FoundIn(redefined), (Found{{3001, "Thing 12, DoomImp"},
                                       {9, "Thing 3, ShotgunGuy"},
                                       {3004, "Thing 2, ZombieMan"}}));
  EXPECT_EQ(redefined.redefinitions()[1].source, "more.deh");
  EXPECT_EQ(included.asked, 3);  // more.deh, loop.deh, missing.deh; cycles are never resolved
  EXPECT_EQ(redefined.notes(),
            (std::vector<std::string>{
                "more.deh: include \"base.deh\" passed over (a cycle: base.deh \u2192 "
                "more.deh \u2192 base.deh)",
                "loop.deh: include \"loop.deh\" passed over (it includes itself)",
                "base.deh: include \"missing.deh\" passed over (no such file)"}));

  // Deeper than the bound: a chain of distinct names. What lies past it
  // could redefine anything, so the patch is unreadable, not shortened.
  RedefinedTypes deep;
  const IncludeResolver chain =
      testing::TextResolver([](std::string_view name) -> std::optional<std::string> {
        return "INCLUDE " + std::string(name) + "x\nThing 12\nSpeed = 1\n";
      });
  ReadDehacked("INCLUDE a\n", "root", deep, chain);
  EXPECT_TRUE(deep.notes().empty());
  EXPECT_EQ(deep.unreadable_reasons(),
            std::vector<std::string>{
                std::string("a" + std::string(16, 'x') +
                            ": unreadable (included 17 deep, past the 16 levels read)")});

  // Texts past the one bound in all, the including one counted: three of
  // the largest a patch may be pass beside it, a fourth does not, and
  // nothing is asked for after it.
  RedefinedTypes many;
  int asked = 0;
  ReadDehacked("INCLUDE a\nINCLUDE b\nINCLUDE c\nINCLUDE d\nINCLUDE e\n", "root", many,
               testing::TextResolver([&](std::string_view) {
                 ++asked;
                 return std::optional<std::string>(std::string(kMaxPatchSize, '#'));
               }));
  EXPECT_EQ(asked, 4);
  ASSERT_EQ(many.unreadable_reasons(),
            std::vector<std::string>{"root: unreadable (its patches come to over 64 MiB of text "
                                     "in all, includes counted)"});

  // An included file that is no text.
  RedefinedTypes binary;
  ReadDehacked("INCLUDE bad.deh\n", "root", binary, testing::TextResolver([](std::string_view) {
                 return std::optional<std::string>(std::string(1, '\0'));
               }));
  EXPECT_TRUE(binary.unreadable());
  EXPECT_EQ(binary.unreadable_reasons()[0].rfind("bad.deh: ", 0), 0u);
}

// dsda-doom takes an INCLUDE line only where no block is open; GZDoom also
// where a block ends at a line without "=". Either reads the file, once.
TEST(Dehacked, FollowsAnIncludeThatAnyReadingTakes) {
  testing::IncludedFiles included{{{"more.deh", "Thing 3\nSpeed = 3\n"}}};
  RedefinedTypes redefined;
  ReadDehacked("Thing 12\nSpeed = 3\nINCLUDE more.deh\n\nINCLUDE more.deh\n", "base.deh", redefined,
               included.Resolver());
  EXPECT_EQ(FoundIn(redefined), (Found{{3001, "Thing 12, DoomImp"}, {9, "Thing 3, ShotgunGuy"}}));
  EXPECT_EQ(included.asked, 2);  // each line once, though both readings take the second
  EXPECT_TRUE(redefined.notes().empty());
}

}  // namespace
}  // namespace morvane
