/*
 * Checks ReadZdoomLump, which scans MAPINFO, DECORATE and ZSCRIPT text for whatever changes the
 * class behind a thing number. Each read adds to a RedefinedTypes, which gathers redefinitions
 * with their source, notes about includes and damage, and reasons why the whole set is unreadable.
 * Several lumps may be read into one such object, and the event handler tests depend on that,
 * since the handler's class and its registration come from different lumps. Table tests go through
 * ExpectCases, while the rest call the reader directly to look at sources, notes or unreadable
 * reasons.
 */
#include "mods/zdoom_lumps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/patch_testing.h"

namespace morvane {
namespace {

using testing::Found;
using testing::FoundIn;

// The text is a plain C string and so ends at its first zero byte. A case that needs such a byte
// has to build a std::string with a length, as the test of unreadable texts does.
struct LumpCase {
  ZdoomLump kind;
  const char* text;
  Found expected;
};

void ExpectCases(const std::vector<LumpCase>& cases) {
  for (const LumpCase& c : cases) {
    // A fresh object for each row keeps one row's findings out of the next.
    RedefinedTypes redefined;
    ReadZdoomLump(c.kind, c.text, "LUMP", nullptr, redefined);
    EXPECT_EQ(FoundIn(redefined), c.expected) << c.text;
    // Rows must be read without notes, so text that is merely ignored has to be ignored silently.
    // Indexing notes()[0] is fine here because the message is evaluated only when the check fails,
    // and then there is at least one note.
    EXPECT_TRUE(redefined.notes().empty()) << c.text << "\n" << redefined.notes()[0];
  }
}

TEST(ZdoomLumps, DoomEdNumsRedefineTheNumbersTheyGiveOtherClasses) {
  using enum ZdoomLump;
  // A number counts as redefined when the name given to it is not its own stock class, compared
  // without regard to case. So 3002 = demon is left out, while 2014 = Soulsphere is listed
  // although Soulsphere is a stock class. None is listed too, and so is a number such as 20000
  // that no stock class has.
  ExpectCases({
      {kMapinfo,
       R"(// Editor numbers
gameinfo { playerclasses = "MyPlayer" }
DoomEdNums
{
  3001 = MyImp
  3004 = "ZombieMan"          // its own class, quoted
  3002 = demon                // its own class, in another case
  2014 = Soulsphere, 0, 1     // a stock class, but not 2014's
  9 = None                    /* no thing at all */
  3005 = "Fancy Caco", Thing_Spawn, 0, 25, 0
  20000 = NewThing
}
map MAP01 "Entryway" { next = "MAP02" }
)",
       {{3001, "DoomEdNums: MyImp"},
        {2014, "DoomEdNums: Soulsphere"},
        {9, "DoomEdNums: None"},
        {3005, "DoomEdNums: Fancy Caco"},
        {20000, "DoomEdNums: NewThing"}}},
      // Only a top-level block counts; comments and strings hide it.
      // A semicolon starts a comment only before the lump's first brace,
      // where GZDoom's scanner is not yet in C mode.
      {kMapinfo,
       R"(; DoomEdNums { 3006 = MySkull }   Hexen's comments
map MAP01 "DoomEdNums { 3001 = MyImp }" { DoomEdNums { 3001 = MyImp } }
// DoomEdNums { 3004 = MyZombie }
/* DoomEdNums { 3004 = MyZombie } */
)",
       {}},
      {kMapinfo, "doomednums{3001=MyImp 3004=ZombieMan}", {{3001, "DoomEdNums: MyImp"}}},
  });
}

TEST(ZdoomLumps, DecorateActorsRedefineWhatTheyReplaceAndTheirNumbers) {
  using enum ZdoomLump;
  // An actor can redefine in two ways, by the class it replaces and by the editor number in its
  // header, and Zomb does both: replacing ZombieMan gives 3004 and its own number gives 20001. The
  // last row ends with the word actor used as a constant's name and an include without a file, and
  // neither may yield a finding or a note.
  ExpectCases({
      {kDecorate,
       R"(ACTOR FastImp : DoomImp REPLACES doomimp
{
  Speed 12
  States { Spawn: TROO AB 10 A_Look Loop }
})",
       {{3001, "actor FastImp replaces doomimp"}}},
      {kDecorate, "actor NewCaco 3005 { Health 500 }", {{3005, "actor NewCaco 3005"}}},
      {kDecorate,
       "Actor Zomb : ZombieMan replaces ZombieMan 20001 native {}",
       {{3004, "actor Zomb replaces ZombieMan"}, {20001, "actor Zomb 20001"}}},
      // Projectiles and classes no map places are not followed.
      {kDecorate, "actor HotBall : DoomImpBall replaces DoomImpBall {}", {}},
      {kDecorate, "actor Nothing replaces NoSuchClass {}", {}},
      {kDecorate,
       R"(// actor A replaces Demon {}
/* actor B replaces Demon {} */
actor Quiet { Tag "actor C replaces Demon" States { Spawn: TNT1 A -1 } }
const int actor = 3; #include
)",
       {}},
  });
}

TEST(ZdoomLumps, ZscriptClassesRedefineWhatTheyReplace) {
  using enum ZdoomLump;
  // Only a class header outside any body counts, so class<Actor>, the string and the name literal
  // inside BigDemon are passed over. Modifiers such as version and play may stand between the
  // parent and replaces. In the last row the semicolon makes Later part of Whole's body, so
  // Stimpack is not reported.
  ExpectCases({
      {kZscript,
       R"(version "4.5"
class BigDemon : Demon replaces Demon
{
  Default { Health 300; }
  class<Actor> spawned;
  override void Tick() { super.Tick(); string s = "class X : Actor replaces Cacodemon {}"; name n = 'replaces'; }
})",
       {{3002, "class BigDemon replaces Demon"}}},
      {kZscript, "extend class DoomImp { int extra; }\nmixin class M { }\nstruct S { }", {}},
      {kZscript,
       "CLASS Soul : LostSoul version(\"4.1\") play Replaces LOSTSOUL {}",
       {{3006, "class Soul replaces LOSTSOUL"}}},
      // After a header that ends in a semicolon the rest of the file is the
      // class's body.
      {kZscript,
       "class Whole : Actor replaces Medikit;\nclass Later : Actor replaces Stimpack {}",
       {{2012, "class Whole replaces Medikit"}}},
  });
}

// Numbers, names and blocks as GZDoom's scanner (sc_man.cpp) and its
// parsers (g_doomedmap.cpp's ParseDoomEdNums, thingdef_parse.cpp's
// ParseActorHeader, g_mapinfo.cpp) read them.
TEST(ZdoomLumps, ReadAsGZDoomReadsThem) {
  using enum ZdoomLump;
  // 0xBB9 is 11*256 + 11*16 + 9 = 3001, and octal 05672 is 2560 + 384 + 56 + 2 = 3002. 08, 0x and
  // 3001x are not whole numbers under these rules, so their entries are skipped without a note. In
  // the row with two semicolon lines, the first brace comes between them, so A is a comment and B
  // is read, even though the map block has closed again by then.
  ExpectCases({
      // Numbers with base 0 (mystrtoll): hexadecimal, octal.
      {kMapinfo,
       "DoomEdNums { 0xBB9 = MyImp 05672 = MyDemon }",
       {{3001, "DoomEdNums: MyImp"}, {3002, "DoomEdNums: MyDemon"}}},
      {kMapinfo, "DoomEdNums { 08 = A 0x = B 3001x = C }", {}},
      {kDecorate, "actor NewCaco 0xBBD { }", {{3005, "actor NewCaco 3005"}}},
      // A name is any token outside C mode.
      {kDecorate,
       "actor 2Imp : DoomImp replaces DoomImp {}",
       {{3001, "actor 2Imp replaces DoomImp"}}},
      // The special map spots are names too.
      {kMapinfo,
       "DoomEdNums { 3001 = $Player1Start 3004 = \"$DeathmatchStart\" }",
       {{3001, "DoomEdNums: $Player1Start"}, {3004, "DoomEdNums: $DeathmatchStart"}}},
      // Inside a block, past the first brace, a semicolon is a token.
      {kMapinfo,
       "map MAP01 \"Entryway\" { next = \"MAP02\"; }\nDoomEdNums { 3001 = MyImp }",
       {{3001, "DoomEdNums: MyImp"}}},
      {kMapinfo,
       "; DoomEdNums { 3004 = A }\nmap MAP01 \"E\" { next = \"MAP02\"; }\n; DoomEdNums { 3001 = B "
       "}",
       {{3001, "DoomEdNums: B"}}},
      // A stock class given a special, arguments or noskillflags is no
      // longer the stock thing.
      {kMapinfo,
       "DoomEdNums { 3001 = DoomImp, ACS_Execute, 1 }",
       {{3001, "DoomEdNums: DoomImp, ..."}}},
      {kMapinfo, "DoomEdNums { 3004 = ZombieMan, 80, 1 }", {{3004, "DoomEdNums: ZombieMan, ..."}}},
      {kMapinfo, "DoomEdNums { 3002 = Demon, noskillflags }", {{3002, "DoomEdNums: Demon, ..."}}},
      {kMapinfo, "DoomEdNums { 3002 = Demon 3001 = \"DoomImp\" }", {}},
  });
}

// A registered event handler whose CheckReplacement may replace any class
// leaves no listed type certain. The facts come from two lumps, read in
// either order: each row is read ZSCRIPT first, then MAPINFO first.
TEST(ZdoomLumps, ARegisteredHandlerThatReplacesMakesThePatchUnreadable) {
  // One row gives both lumps and the single reason expected, which must be the same for either
  // reading order.
  struct HandlerCase {
    const char* what;
    const char* zscript;
    const char* mapinfo;
    // The unreadable line, or empty where the set stays readable.
    std::string reason;
  };
  // The replacement in the body is never interpreted. Overriding CheckReplacement is enough, since
  // what the method does at run time cannot be told from a scan.
  const char* const kReplacer =
      "class Swapper : EventHandler\n{\n  override void CheckReplacement(ReplaceEvent e)\n"
      "  {\n    if (e.Replacee == 'DoomImp') e.Replacement = 'Demon';\n  }\n}\n";
  // The reason spells the handler as MAPINFO does, hence sWAPPER, and names the class or mixin
  // that holds the override if it is another one. The rows with an empty reason each lack one
  // link: no registration, a registered handler other than the one defined, an override in a class
  // that Watcher does not derive from, or the method's name only in a comment or string.
  const std::vector<HandlerCase> cases = {
      {"registered in GameInfo", kReplacer, "gameinfo { AddEventHandlers = \"Swapper\" }",
       "MAPINFO: unreadable for replacements (it registers the event handler Swapper, whose "
       "CheckReplacement in ZSCRIPT may replace any class)"},
      {"a static handler, in another letter case",
       "class Swapper : StaticEventHandler { override void CheckReplacement(ReplaceEvent e) {} }",
       "gameinfo { StaticEventHandlers = \"Other\", \"sWAPPER\" }",
       "MAPINFO: unreadable for replacements (it registers the event handler sWAPPER, whose "
       "CheckReplacement in ZSCRIPT may replace any class)"},
      {"registered for one map", kReplacer,
       "map MAP01 \"Entryway\" { next = \"MAP02\"; EventHandlers = \"Swapper\" }",
       "MAPINFO: unreadable for replacements (it registers the event handler Swapper, whose "
       "CheckReplacement in ZSCRIPT may replace any class)"},
      {"the override inherited",
       "class Base : EventHandler { override void CheckReplacement(ReplaceEvent e) {} }\n"
       "class Derived : Base { }",
       "gameinfo { AddEventHandlers = \"Derived\" }",
       "MAPINFO: unreadable for replacements (it registers the event handler Derived, whose "
       "CheckReplacement, from Base in ZSCRIPT, may replace any class)"},
      {"the override taken from a mixin",
       "mixin class Swapping { override void CheckReplacement(ReplaceEvent e) {} }\n"
       "class Swapper : EventHandler { mixin Swapping; }",
       "gameinfo { AddEventHandlers = \"Swapper\" }",
       "MAPINFO: unreadable for replacements (it registers the event handler Swapper, whose "
       "CheckReplacement, from Swapping in ZSCRIPT, may replace any class)"},
      {"the override added by extend class",
       "class Swapper : EventHandler { }\n"
       "extend class Swapper { override void CheckReplacement(ReplaceEvent e) {} }",
       "gameinfo { AddEventHandlers = \"Swapper\" }",
       "MAPINFO: unreadable for replacements (it registers the event handler Swapper, whose "
       "CheckReplacement in ZSCRIPT may replace any class)"},
      {"the rest of the file a class's body",
       "class Swapper : EventHandler;\noverride void CheckReplacement(ReplaceEvent e) {}",
       "gameinfo { AddEventHandlers = \"Swapper\" }",
       "MAPINFO: unreadable for replacements (it registers the event handler Swapper, whose "
       "CheckReplacement in ZSCRIPT may replace any class)"},
      {"defined, never registered", kReplacer, "gameinfo { playerclasses = \"Swapper\" }", ""},
      {"another handler registered", kReplacer, "gameinfo { AddEventHandlers = \"Watcher\" }", ""},
      {"a handler that replaces nothing",
       "class Watcher : EventHandler { override void WorldThingSpawned(WorldEvent e) {} }\n"
       "class Base : EventHandler { override void CheckReplacement(ReplaceEvent e) {} }",
       "gameinfo { AddEventHandlers = \"Watcher\" }", ""},
      {"CheckReplacement only in a comment or a string",
       "class Swapper : EventHandler { // void CheckReplacement(ReplaceEvent e)\n"
       "  string s; default { s = \"CheckReplacement(\"; } }",
       "gameinfo { AddEventHandlers = \"Swapper\" }", ""},
  };
  for (const HandlerCase& c : cases) {
    // Neither lump alone decides the matter, so the verdict has to wait until both facts are in.
    // Reading in both orders catches a reader that settles it too early.
    for (const bool zscript_first : {true, false}) {
      RedefinedTypes redefined;
      const auto read_zscript = [&] {
        ReadZdoomLump(ZdoomLump::kZscript, c.zscript, "ZSCRIPT", nullptr, redefined);
      };
      const auto read_mapinfo = [&] {
        ReadZdoomLump(ZdoomLump::kMapinfo, c.mapinfo, "MAPINFO", nullptr, redefined);
      };
      if (zscript_first) {
        read_zscript();
        read_mapinfo();
      } else {
        read_mapinfo();
        read_zscript();
      }
      const std::vector<std::string> expected =
          c.reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reason};
      EXPECT_EQ(redefined.unreadable_reasons(), expected)
          << c.what << (zscript_first ? ", ZSCRIPT first" : ", MAPINFO first");
      // Once the set is unreadable, Contains answers true for 3001 although nothing was listed,
      // because the handler might replace that class too. In the readable rows it must be false.
      EXPECT_EQ(redefined.Contains(3001), !c.reason.empty()) << c.what;
      EXPECT_TRUE(redefined.redefinitions().empty()) << c.what;
    }
  }
}

// Past the classes the facts follow, which handler has a CheckReplacement is
// not known: one defined anywhere and a handler registered are enough.
TEST(ZdoomLumps, PastTheClassesFollowedAnyRegisteredHandlerMayReplace) {
  // Swapper comes first, and kMaxClasses filler classes follow, so the text defines one class more
  // than the limit.
  std::string zscript = "class Swapper : EventHandler { override void CheckReplacement() {} }\n";
  for (std::size_t i = 0; i < EventHandlerFacts::kMaxClasses; ++i)
    zscript += "class C" + std::to_string(i) + " : Actor {}\n";
  RedefinedTypes registered;
  ReadZdoomLump(ZdoomLump::kZscript, zscript, "ZSCRIPT", nullptr, registered);
  // Passing the limit does no harm by itself. The set turns unreadable only when the next read
  // registers a handler.
  EXPECT_FALSE(registered.unreadable());
  // Watcher is defined nowhere in the text. Below the limit that would leave the set readable, as
  // a row of the previous test shows, but past it the unknown handler must be assumed to replace.
  ReadZdoomLump(ZdoomLump::kMapinfo, "gameinfo { AddEventHandlers = \"Watcher\" }", "MAPINFO",
                nullptr, registered);
  EXPECT_EQ(registered.unreadable_reasons(),
            (std::vector<std::string>{
                "MAPINFO: unreadable for replacements (it registers event handlers, and the "
                "patches define more than 16,384 ZScript classes, one of them with a "
                "CheckReplacement in ZSCRIPT, so a handler may replace any class)"}));

  // Without a CheckReplacement anywhere, no handler replaces.
  std::string plain = zscript;
  // CheckReplacement is 16 characters long and occurs once in the text, so this removes the only
  // override and keeps the number of classes the same.
  plain.replace(plain.find("CheckReplacement"), 16, "WorldTick");
  RedefinedTypes none;
  ReadZdoomLump(ZdoomLump::kMapinfo, "gameinfo { AddEventHandlers = \"Watcher\" }", "MAPINFO",
                nullptr, none);
  ReadZdoomLump(ZdoomLump::kZscript, plain, "ZSCRIPT", nullptr, none);
  EXPECT_FALSE(none.unreadable());

  // The same past the bases followed: mixins taken over and over.
  std::string mixins =
      "class Swapper : EventHandler { override void CheckReplacement() {} }\n"
      "class Watcher : EventHandler {\n";
  // The mixin lines alone number kMaxBases, and the parents of Swapper and Watcher come on top.
  // Only two classes are defined, so the class limit plays no part.
  for (std::size_t i = 0; i < EventHandlerFacts::kMaxBases; ++i) mixins += "mixin M;\n";
  mixins += "}\n";
  RedefinedTypes bases;
  ReadZdoomLump(ZdoomLump::kZscript, mixins, "ZSCRIPT", nullptr, bases);
  ReadZdoomLump(ZdoomLump::kMapinfo, "gameinfo { AddEventHandlers = \"Watcher\" }", "MAPINFO",
                nullptr, bases);
  // Both limits lead to the same reason text, so the earlier result serves as the expected value.
  EXPECT_EQ(bases.unreadable_reasons(), registered.unreadable_reasons());
}

TEST(ZdoomLumps, FollowsIncludesAndEndsCycles) {
  testing::IncludedFiles included{{
      {"actors/imp.txt", "#include \"actors/demon.txt\"\nactor MyImp replaces DoomImp {}"},
      {"actors/demon.txt", "#include \"actors/imp.txt\"\nactor MyDemon replaces Demon {}"},
      {"mapinfo/nums.txt", "include mapinfo/nums.txt\nDoomEdNums { 9 = MyShotgunner }"},
  }};
  const IncludeResolver resolve = included.Resolver();
  RedefinedTypes redefined;
  // An include is read at the place where it stands: DECORATE opens imp.txt, which opens demon.txt
  // before its own actor. The findings therefore come in the order 3002, 3001, 3004, with the
  // outermost lump's actor last.
  ReadZdoomLump(ZdoomLump::kDecorate,
                "#include \"actors/imp.txt\"\n#include \"actors/none.txt\"\nactor X 3004 {}",
                "DECORATE", resolve, redefined);
  ReadZdoomLump(ZdoomLump::kMapinfo, "include \"mapinfo/nums.txt\"", "ZMAPINFO", resolve,
                redefined);
  EXPECT_EQ(FoundIn(redefined), (Found{{3002, "actor MyDemon replaces Demon"},
                                       {3001, "actor MyImp replaces DoomImp"},
                                       {3004, "actor X 3004"},
                                       {9, "DoomEdNums: MyShotgunner"}}));
  // The source is the file that holds the definition, not the lump that the reading began with.
  EXPECT_EQ(redefined.redefinitions()[0].source, "actors/demon.txt");
  EXPECT_EQ(redefined.redefinitions()[2].source, "DECORATE");
  // The resolver is asked for imp.txt, demon.txt, none.txt and nums.txt. The two includes that
  // would close a cycle are turned down before it is asked, or the count would be 6.
  EXPECT_EQ(included.asked, 4);
  EXPECT_EQ(
      redefined.notes(),
      (std::vector<std::string>{
          "actors/demon.txt: include \"actors/imp.txt\" passed over (a cycle: actors/imp.txt "
          "\u2192 "
          "actors/demon.txt \u2192 actors/imp.txt)",
          "DECORATE: include \"actors/none.txt\" passed over (no such file)",
          "mapinfo/nums.txt: include \"mapinfo/nums.txt\" passed over (it includes itself)"}));

  // Without a resolver, an include is only noted.
  RedefinedTypes alone;
  // With no resolver the included text cannot be fetched, so what it might redefine stays unknown.
  // The note is the only trace of that, and the set does not become unreadable through it in this
  // check.
  ReadZdoomLump(ZdoomLump::kZscript, "#include \"zscript/imp.zs\"", "ZSCRIPT", nullptr, alone);
  EXPECT_TRUE(alone.redefinitions().empty());
  EXPECT_EQ(alone.notes().size(), 1u);
}

TEST(ZdoomLumps, DamagedOrUnreadableTexts) {
  RedefinedTypes damaged;
  ReadZdoomLump(ZdoomLump::kDecorate,
                "actor A replaces Demon {}\n/* never closed\nactor B replaces DoomImp {}",
                "DECORATE", nullptr, damaged);
  // Text before the unclosed comment still counts, so Demon is reported. The replacement of
  // DoomImp lies inside the comment and is not, and the damage leaves a note while the set stays
  // readable.
  EXPECT_EQ(FoundIn(damaged), (Found{{3002, "actor A replaces Demon"}}));
  EXPECT_EQ(damaged.notes(),
            (std::vector<std::string>{"DECORATE: a /* comment is never closed; read up to it"}));
  EXPECT_FALSE(damaged.unreadable());

  RedefinedTypes unreadable;
  // The length 21 takes in the zero byte after the 20 visible characters; without it the literal
  // would end before that byte and read as ordinary text.
  ReadZdoomLump(ZdoomLump::kMapinfo, std::string("DoomEdNums { 1 = A }\0", 21), "MAPINFO", nullptr,
                unreadable);
  EXPECT_TRUE(unreadable.unreadable());
  // The block names only number 1, yet 3001 is contained, since an unreadable lump could have
  // redefined any number.
  EXPECT_TRUE(unreadable.Contains(3001));
}

TEST(ZdoomLumps, KnowTheirNames) {
  // Letter case does not matter, and MAPINFO and ZMAPINFO share one kind because they are read
  // alike. Names of lumps that this reader does not handle give nullopt.
  EXPECT_EQ(ZdoomLumpOfName("MAPINFO"), ZdoomLump::kMapinfo);
  EXPECT_EQ(ZdoomLumpOfName("zmapinfo"), ZdoomLump::kMapinfo);
  EXPECT_EQ(ZdoomLumpOfName("Decorate"), ZdoomLump::kDecorate);
  EXPECT_EQ(ZdoomLumpOfName("ZSCRIPT"), ZdoomLump::kZscript);
  EXPECT_EQ(ZdoomLumpOfName("UMAPINFO"), std::nullopt);
  EXPECT_EQ(ZdoomLumpOfName("DEHACKED"), std::nullopt);
}

}  // namespace
}  // namespace morvane
