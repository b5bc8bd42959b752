#include "things/games.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane {
namespace {

using enum Game;

struct JudgeCase {
  const char* what;
  MapFormat format;
  const char* name_space;
  std::vector<ThingType> types;
  Game game;
};

TEST(GameJudge, SmallMapsOfEachGame) {
  const std::vector<JudgeCase> cases = {
      // Heretic, by its own numbers: starts, D'Sparil (7) and his spots (56),
      // a Maulotaur (9), a ring of invincibility (84), wings (83), mace ammo
      // (16), pods (2035), crystal vials (81), an ambient sound (1200).
      {"Heretic",
       MapFormat::kDoom,
       "",
       {1, 2, 11, 7, 56, 9, 84, 83, 16, 2035, 81, 1200, 1299},
       kHeretic},
      // Every one of these numbers is Doom's too: no Heretic-only type needed.
      {"Heretic, Doom's numbers only", MapFormat::kDoom, "", {1, 7, 9, 84, 83, 16, 2035}, kHeretic},
      {"Heretic weapons and imps",
       MapFormat::kDoom,
       "",
       {1, 2001, 2002, 2003, 2004, 2005, 66, 68},
       kHeretic},
      // Hexen: polyobject anchor and spots (3000, 3001, 3002), a sound
      // sequence (1400), player start 5 (9100), map spots (9001), an ettin
      // (10030), a flechette (8000).
      {"Hexen",
       MapFormat::kHexen,
       "",
       {1, 11, 3000, 3001, 3002, 1400, 9100, 9001, 10030, 8000},
       kHexen},
      {"Hexen, polyobjects alone", MapFormat::kHexen, "", {1, 3000, 3001}, kHexen},
      // Strife: player start 5, a spawn spot (118), a Reaver (3001), a clip
      // of bullets (2007), a med patch (2011), an acolyte (3002), a peasant
      // (130), a beggar (141).
      {"Strife", MapFormat::kDoom, "", {1, 5, 118, 3001, 2007, 2011, 3002, 130, 141}, kStrife},
      // Doom maps, each holding a few things other games lack.
      {"Doom", MapFormat::kDoom, "", {1, 3004, 2007, 2011, 9, 2001}, kDoom},
      {"Doom, Heretic's numbers but one imp",
       MapFormat::kDoom,
       "",
       {1, 7, 9, 84, 83, 16, 2035, 3001},
       kDoom},
      {"Doom, Strife's numbers but shells",
       MapFormat::kDoom,
       "",
       {1, 3001, 2007, 2011, 2008},
       kDoom},
      // Pickups Strife numbers alike, and no thing that Strife alone has:
      // FreeDM's MAP12 is such a map.
      {"Doom, Strife's pickups",
       MapFormat::kDoom,
       "",
       {1, 2, 11, 2001, 2007, 2011, 2018, 2048},
       kDoom},
      {"Doom with a Strife type", MapFormat::kDoom, "", {1, 130, 3004, 2049}, kDoom},
      {"Doom with ZDoom map spots", MapFormat::kDoom, "", {1, 9001, 2007, 2011}, kDoom},
      {"Doom in Hexen format", MapFormat::kHexen, "", {1, 3004, 2001, 2011, 9001}, kDoom},
      {"Doom in Hexen format, imps and demons",
       MapFormat::kHexen,
       "",
       {1, 3001, 3002, 2015},
       kDoom},
      {"Heretic in Hexen format", MapFormat::kHexen, "", {1, 7, 9, 2035, 81, 90}, kHeretic},
      // Nothing to tell.
      {"no things", MapFormat::kDoom, "", {}, kDoom},
      {"starts alone", MapFormat::kDoom, "", {1, 2, 3, 4, 11}, kDoom},
      {"starts alone, Hexen format", MapFormat::kHexen, "", {1, 2, 3, 4, 11}, kDoom},
      {"types no game has", MapFormat::kDoom, "", {0, 32000, 65535}, kDoom},
      // UDMF: three namespaces name the game, the rest go by the things.
      {"UDMF heretic", MapFormat::kUdmf, "heretic", {1, 3004, 2007}, kHeretic},
      {"UDMF hexen", MapFormat::kUdmf, "hexen", {}, kHexen},
      {"UDMF strife", MapFormat::kUdmf, "strife", {1, 2008}, kStrife},
      {"UDMF doom, Doom things", MapFormat::kUdmf, "doom", {1, 3004, 2007}, kDoom},
      {"UDMF zdoom, Doom things", MapFormat::kUdmf, "zdoom", {1, 3001, 3002, 2015}, kDoom},
      {"UDMF zdoom, Hexen things", MapFormat::kUdmf, "zdoom", {1, 3000, 3001, 10030}, kHexen},
      {"UDMF zdoom, Heretic things", MapFormat::kUdmf, "zdoom", {1, 2035, 81, 90}, kHeretic},
      {"UDMF eternity, Strife things", MapFormat::kUdmf, "eternity", {1, 2007, 130}, kStrife},
      {"UDMF doom, nothing", MapFormat::kUdmf, "doom", {}, kDoom},
      {"UDMF, namespace in other case", MapFormat::kUdmf, "Heretic", {1, 3004}, kDoom},
  };
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameJudge judge;
    for (ThingType type : c.types) judge.Add(type);
    EXPECT_EQ(judge.Judge(c.format, c.name_space), c.game);
    // Order and repeats tell nothing.
    GameJudge reversed;
    for (auto it = c.types.rbegin(); it != c.types.rend(); ++it) {
      reversed.Add(*it);
      reversed.Add(*it);
    }
    EXPECT_EQ(reversed.Judge(c.format, c.name_space), c.game);
  }
}

TEST(GameJudge, SpawnCodeNumbersAtTheirEdges) {
  struct Case {
    Game game;
    ThingType type;
    bool taken;
  };
  const std::vector<Case> cases = {
      {kDoom, 1, true},        {kDoom, 4, true},       {kDoom, 11, true},
      {kDoom, 0, false},       {kDoom, 3007, false},   {kHeretic, 56, true},
      {kHeretic, 1200, true},  {kHeretic, 1299, true}, {kHeretic, 1300, false},
      {kHeretic, 1199, false}, {kHeretic, 57, false},  {kHexen, 2999, false},
      {kHexen, 3000, true},    {kHexen, 3002, true},   {kHexen, 3003, false},
      {kHexen, 1400, true},    {kHexen, 1409, true},   {kHexen, 9100, true},
      {kHexen, 9103, true},    {kHexen, 9104, false},  {kStrife, 5, true},
      {kStrife, 8, true},      {kStrife, 117, true},   {kStrife, 118, true},
      {kStrife, 127, true},    {kStrife, 128, true},   {kStrife, 2008, false},
      {kStrife, 9001, true},   {kStrife, 9010, true},  {kStrife, 9011, false},
      {kHexen, 16383, false},  {kHexen, 16384, false}, {kHexen, 65535, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameTakesType(c.game, c.type), c.taken) << GameName(c.game) << " " << c.type;
  }
}

TEST(GameJudge, EveryTypeWeWriteIsDoomsOwn) {
  for (const ThingGroup& group : ThingGroups()) {
    for (ThingType type : group.inputs) EXPECT_TRUE(GameTakesType(kDoom, type)) << type;
    for (ThingType type : group.candidates) EXPECT_TRUE(GameTakesType(kDoom, type)) << type;
  }
}

TEST(GameJudge, GameNames) {
  EXPECT_EQ(GameName(kDoom), "Doom");
  EXPECT_EQ(GameName(kHeretic), "Heretic");
  EXPECT_EQ(GameName(kHexen), "Hexen");
  EXPECT_EQ(GameName(kStrife), "Strife");
}

}  // namespace
}  // namespace morvane
