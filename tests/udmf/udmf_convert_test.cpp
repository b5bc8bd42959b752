// The test helper that turns binary maps into UDMF maps: what it writes is a
// faithful TEXTMAP that our parser reads back with the same things.

#include "support/udmf_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "udmf/textmap.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::TextOf;
using Fields = std::map<std::string, std::string>;

// Each value is cut to its low 16 bits, so negative coordinates and the marker 0xFFFF can stand in
// one list: -8 is stored as 0xFFF8. Seven values make the 14 bytes of one Doom linedef.
Bytes Pack16(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) testing::Put16(out, static_cast<std::uint16_t>(v));
  return out;
}

// Writes eight bytes whatever the name's length: a short name is padded with zeros, a longer one
// is cut. A name of exactly eight characters, such as BIGDOOR2, therefore has no zero at its end.
void PutName(Bytes& out, std::string_view name) {
  for (std::size_t i = 0; i < 8; ++i) out.push_back(std::byte(i < name.size() ? name[i] : 0));
}

// The blocks of one kind, from a TEXTMAP as the helper writes it: a block's
// header line, then one assignment a line.
std::vector<Fields> BlocksOf(std::string_view text, std::string_view kind) {
  // Keys and values are copied into strings, so the result stays usable when the text is gone;
  // several tests pass a temporary.
  std::vector<Fields> blocks;
  bool inside = false;
  while (!text.empty()) {
    // A last line without a newline ends where the text ends. The same bound in the cut below
    // keeps end + 1 from running past the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // The " // " is part of the match, so the field "sector = 3;" inside a sidedef is not taken
    // for the header of a sector block.
    if (line.starts_with(std::string(kind) + " // ")) {
      blocks.emplace_back();
      inside = true;
    } else if (line == "}") {
      inside = false;
    } else if (inside && line != "{") {
      // The value is what stands between " = " and the closing semicolon, with quotes and escapes
      // left as written. In "arg0 = 5;" eq is 4, the value starts at 7 and is 9 - 4 - 4 = 1
      // character long.
      const std::size_t eq = line.find(" = ");
      EXPECT_NE(eq, std::string_view::npos) << line;
      EXPECT_TRUE(line.ends_with(';')) << line;
      blocks.back()[std::string(line.substr(0, eq))] =
          std::string(line.substr(eq + 3, line.size() - eq - 4));
    }
  }
  return blocks;
}

// Works on its own copy, so one base map can serve many cases. A flag that is off is simply
// absent, and comparing whole maps then also catches a flag written where none belongs.
Fields WithTrue(Fields fields, std::initializer_list<const char*> flags) {
  for (const char* flag : flags) fields[flag] = "true";
  return fields;
}

// The bound i + 1 < size keeps the look at the next lump inside the list and also holds for an
// empty list. Without a match the test is marked as failed and goes on with an empty text, in
// which BlocksOf finds nothing.
std::string TextmapOf(const std::vector<testing::WadLump>& lumps, std::string_view marker) {
  for (std::size_t i = 0; i + 1 < lumps.size(); ++i) {
    if (lumps[i].name() == marker && lumps[i + 1].name() == "TEXTMAP") {
      return TextOf(lumps[i + 1].data);
    }
  }
  ADD_FAILURE() << "no TEXTMAP after " << marker;
  return {};
}

// Puts a Doom map and a Hexen map into one WAD. Node and lookup lumps such as SEGS and BLOCKMAP
// must vanish, the lumps around the maps must survive, and each map must get its own ENDMAP.
TEST(UdmfConvert, TurnsEachMapIntoUdmfAndKeepsEveryOtherLump) {
  const Bytes playpal = {std::byte{1}, std::byte{2}, std::byte{3}};
  const Bytes behavior = {std::byte{'A'}, std::byte{'C'}, std::byte{'S'}, std::byte{0}};
  const Bytes scripts = {std::byte{'x'}};
  testing::WadBuilder wad("IWAD");
  wad.Add("PLAYPAL", playpal).Add("MAP01");
  // Four records of 10 bytes and 9 stray bytes make 49, and 49 / 10 leaves 4 whole records. The
  // type list checked below has just those four.
  Bytes things = testing::DoomThingsOfTypes({1, 3004, 9, 2011});
  things.resize(things.size() + 9, std::byte{0x55});  // part of a record, which engines skip
  wad.Add("THINGS", things);
  wad.Add("LINEDEFS", Pack16({0, 1, 1, 0, 0, 0, 0xFFFF}));
  // Sizes decide how many blocks are expected below: 30 bytes are one sidedef, 8 bytes two
  // vertices, and the 26 bytes of SECTORS one sector.
  wad.Add("SIDEDEFS", Bytes(30)).Add("VERTEXES", Pack16({0, 0, 64, 0}));
  wad.Add("SEGS", Bytes(12)).Add("SSECTORS", Bytes(4)).Add("NODES", Bytes(28));
  wad.Add("SECTORS", Bytes(26)).Add("REJECT", Bytes(1)).Add("BLOCKMAP", Bytes(8));
  wad.Add("MAP02").AddHexenThings("THINGS", testing::HexenThings({{1, 2, 3, 0, 90, 3001, 7, 0, {}},
                                                                  {0, 4, 5, 0, 0, 16, 7, 0, {}}}));
  wad.Add("LINEDEFS", Bytes(16 * 3)).Add("SIDEDEFS").Add("VERTEXES").Add("SECTORS");
  // The Hexen maps in these tests carry a BEHAVIOR lump and the Doom maps do not, which is the
  // usual way to tell the formats apart. BEHAVIOR and SCRIPTS stay inside the map, before ENDMAP,
  // while ENDOOM lies outside it.
  wad.Add("BEHAVIOR", behavior).Add("SCRIPTS", scripts).Add("ENDOOM", Bytes(5, std::byte{7}));
  const Bytes converted = testing::ConvertMapsToUdmf(wad.Build());

  // The signature has to be carried over: a result written as a PWAD would stop the test here.
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(converted.data()), 4), "IWAD");
  const auto lumps = testing::ReadWadLumps(converted);
  std::vector<std::string> names;
  for (const auto& lump : lumps) names.emplace_back(lump.name());
  EXPECT_EQ(names,
            (std::vector<std::string>{"PLAYPAL", "MAP01", "TEXTMAP", "ENDMAP", "MAP02", "TEXTMAP",
                                      "BEHAVIOR", "SCRIPTS", "ENDMAP", "ENDOOM"}));
  ASSERT_EQ(lumps.size(), names.size());
  // The indexes follow the name list above: 6 and 7 are BEHAVIOR and SCRIPTS, 9 is ENDOOM, and 3
  // and 8 are the two ENDMAP markers, which hold no data.
  EXPECT_EQ(lumps[0].data, playpal);
  EXPECT_EQ(lumps[6].data, behavior);
  EXPECT_EQ(lumps[7].data, scripts);
  EXPECT_EQ(lumps[9].data, Bytes(5, std::byte{7}));
  EXPECT_TRUE(lumps[3].data.empty() && lumps[8].data.empty());

  const Textmap doom = ParseTextmap(TextOf(lumps[2].data));
  EXPECT_EQ(doom.name_space, "doom");
  std::vector<std::int64_t> types;
  // A thing without a type is noted as -1, which is not in the expected list, so a lost type fails
  // the comparison instead of passing as some default.
  for (const TextmapThing& thing : doom.things) types.push_back(thing.has_type ? thing.type : -1);
  EXPECT_EQ(types, (std::vector<std::int64_t>{1, 3004, 9, 2011}));
  EXPECT_EQ(BlocksOf(TextOf(lumps[2].data), "vertex").size(), 2u);
  EXPECT_EQ(BlocksOf(TextOf(lumps[2].data), "linedef").size(), 1u);
  EXPECT_EQ(BlocksOf(TextOf(lumps[2].data), "sidedef").size(), 1u);
  EXPECT_EQ(BlocksOf(TextOf(lumps[2].data), "sector").size(), 1u);

  const Textmap hexen = ParseTextmap(TextOf(lumps[5].data));
  EXPECT_EQ(hexen.name_space, "zdoom");
  ASSERT_EQ(hexen.things.size(), 2u);
  EXPECT_EQ(hexen.things[0].type, 3001);
  EXPECT_EQ(hexen.things[1].type, 16);
  EXPECT_EQ(BlocksOf(TextOf(lumps[5].data), "linedef").size(), 3u);
}

// A THINGS lump that follows no other lump marks no map.
TEST(UdmfConvert, WadWithoutMapsKeepsItsLumps) {
  testing::WadBuilder wad;
  // MAP01 comes last with nothing behind it, so a map's name alone does not make a map either.
  // Comparing the whole file covers the header and directory as well as the lumps.
  wad.Add("THINGS", Bytes(10)).Add("PLAYPAL", Bytes(3, std::byte{9})).Add("MAP01");
  const Bytes original = wad.Build();
  EXPECT_EQ(testing::ConvertMapsToUdmf(original), original);
}

// Converts one thing for each flag value in a single map, then compares block i with case i, so it
// also depends on the things keeping their order.
TEST(UdmfConvert, CarriesDoomThingsFieldsAndFlags) {
  const Fields base = {{"x", "-32.000"}, {"y", "1024.000"}, {"angle", "270"}, {"type", "3004"}};
  // Skill and ambush bits switch a field on, but 16, 32 and 64 switch one off, so flags of 0 still
  // give single, dm and coop. Bit 0x100 makes 32, 64 and 128 count for nothing: the case with all
  // four expects the three modes and no friend. The last case sets every bit but 0x100, so the
  // modes go and the skills, ambush and friend stay.
  const std::pair<int, Fields> kCases[] = {
      {0, WithTrue(base, {"single", "dm", "coop"})},
      {1, WithTrue(base, {"skill1", "skill2", "single", "dm", "coop"})},
      {2, WithTrue(base, {"skill3", "single", "dm", "coop"})},
      {4, WithTrue(base, {"skill4", "skill5", "single", "dm", "coop"})},
      {8, WithTrue(base, {"ambush", "single", "dm", "coop"})},
      {16, WithTrue(base, {"dm", "coop"})},                       // multiplayer only
      {32, WithTrue(base, {"single", "coop"})},                   // Boom: not in deathmatch
      {64, WithTrue(base, {"single", "dm"})},                     // Boom: not in co-op
      {128, WithTrue(base, {"single", "dm", "coop", "friend"})},  // MBF
      {0x100 | 32 | 64 | 128, WithTrue(base, {"single", "dm", "coop"})},
      {0xFFFF & ~0x100,
       WithTrue(base, {"skill1", "skill2", "skill3", "skill4", "skill5", "ambush", "friend"})},
  };
  std::vector<testing::DoomThing> things;
  for (const auto& c : kCases) {
    // The last case's 0xFEFF becomes -257 as a signed 16-bit value, with the same bits. The cast
    // is explicit because braces refuse a narrowing conversion.
    things.push_back({-32, 1024, 270, 3004, static_cast<std::int16_t>(c.first)});
  }
  testing::WadBuilder wad;
  wad.Add("E1M1").AddDoomThings("THINGS", testing::DoomThings(things));
  const auto blocks = BlocksOf(
      TextmapOf(testing::ReadWadLumps(testing::ConvertMapsToUdmf(wad.Build())), "E1M1"), "thing");
  ASSERT_EQ(blocks.size(), std::size(kCases));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i], kCases[i].second) << "flags " << kCases[i].first;
  }
}

TEST(UdmfConvert, CarriesHexenThingsFieldsAndFlags) {
  // Type 65535 has all sixteen bits set, so it must be read as unsigned; read as signed it would
  // come out as -1.
  const Fields base = {{"x", "-5.000"}, {"y", "6.000"}, {"angle", "45"}, {"type", "65535"}};
  struct Case {
    testing::HexenThing thing;
    Fields fields;
  };
  // Id, height, special and arguments are written only when they are not zero: {1, 0, 0, 0, 255}
  // gives arg0 and arg4 and nothing for the three between. The 255 also shows that argument bytes
  // are unsigned.
  Fields with_args = WithTrue(base, {"dormant", "class1", "class2", "class3"});
  with_args.insert(
      {{"id", "-7"}, {"height", "24.000"}, {"special", "80"}, {"arg0", "1"}, {"arg4", "255"}});
  // Unlike the Doom flags, the game modes here have bits that switch them on: 256, 512 and 1024
  // for single, coop and dm. Flags of 0 therefore leave just the base fields.
  const Case kCases[] = {
      {{0, -5, 6, 0, 45, 65535, 0, 0, {}}, base},
      {{0, -5, 6, 0, 45, 65535, 1 | 2 | 4 | 8, 0, {}},
       WithTrue(base, {"skill1", "skill2", "skill3", "skill4", "skill5", "ambush"})},
      {{-7, -5, 6, 24, 45, 65535, 16 | 32 | 64 | 128, 80, {1, 0, 0, 0, 255}}, with_args},
      {{0, -5, 6, 0, 45, 65535, 256 | 512 | 1024, 0, {}}, WithTrue(base, {"single", "coop", "dm"})},
      {{0, -5, 6, 0, 45, 65535, static_cast<std::int16_t>(2048 | 4096 | 8192 | 16384), 0, {}},
       WithTrue(base, {"translucent", "invisible", "friend", "standing"})},
  };
  std::vector<testing::HexenThing> things;
  for (const Case& c : kCases) things.push_back(c.thing);
  testing::WadBuilder wad;
  wad.Add("MAP01").AddHexenThings("THINGS", testing::HexenThings(things));
  wad.Add("BEHAVIOR", Bytes(4));
  const auto blocks = BlocksOf(
      TextmapOf(testing::ReadWadLumps(testing::ConvertMapsToUdmf(wad.Build())), "MAP01"), "thing");
  ASSERT_EQ(blocks.size(), std::size(kCases));
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i], kCases[i].fields) << i;
}

TEST(UdmfConvert, CarriesVerticesLinesSidesAndSectors) {
  // Builds one 30-byte sidedef: 4 bytes of offsets, three names of 8 and a 2-byte sector number.
  // The names come in the order top, bottom, middle, and the last holds a quote and a backslash,
  // which the writer must escape.
  Bytes sides = Pack16({-8, 16});
  PutName(sides, "BIGDOOR2"), PutName(sides, "-"), PutName(sides, "A\"B\\C");
  testing::Put16(sides, 3);
  Bytes sectors = Pack16({-16, 128});
  PutName(sectors, "FLOOR4_8"), PutName(sectors, "F_SKY1");
  testing::Put16(sectors, 160), testing::Put16(sectors, 9), testing::Put16(sectors, 12);

  testing::WadBuilder doom;
  doom.Add("MAP01").AddDoomThings("THINGS", {});
  // 0x1FF sets the nine lowest flag bits and 512 one more, which gives the ten flags expected
  // below. Tag 5 must appear twice, as id and as arg0. The back side 0xFFFF means none, so no
  // sideback is written.
  doom.Add("LINEDEFS", Pack16({0, 1, 0x1FF | 512, 97, 5, 0, 0xFFFF}));
  // The second vertex takes both ends of the signed 16-bit range, 32767 and -32768.
  doom.Add("SIDEDEFS", sides).Add("VERTEXES", Pack16({-64, 32, 0x7FFF, -0x8000}));
  doom.Add("SECTORS", sectors);
  const std::string text =
      TextmapOf(testing::ReadWadLumps(testing::ConvertMapsToUdmf(doom.Build())), "MAP01");
  EXPECT_EQ(BlocksOf(text, "vertex"),
            (std::vector<Fields>{{{"x", "-64.000"}, {"y", "32.000"}},
                                 {{"x", "32767.000"}, {"y", "-32768.000"}}}));
  EXPECT_EQ(BlocksOf(text, "linedef"),
            (std::vector<Fields>{
                WithTrue({{"v1", "0"},
                          {"v2", "1"},
                          {"special", "97"},
                          {"id", "5"},
                          {"arg0", "5"},
                          {"sidefront", "0"}},
                         {"blocking", "blockmonsters", "twosided", "dontpegtop", "dontpegbottom",
                          "secret", "blocksound", "dontdraw", "mapped", "passuse"})}));
  EXPECT_EQ(BlocksOf(text, "sidedef"), (std::vector<Fields>{{{"offsetx", "-8"},
                                                             {"offsety", "16"},
                                                             {"texturetop", "\"BIGDOOR2\""},
                                                             {"texturebottom", "\"-\""},
                                                             {"texturemiddle", "\"A\\\"B\\\\C\""},
                                                             {"sector", "3"}}}));
  EXPECT_EQ(BlocksOf(text, "sector"), (std::vector<Fields>{{{"heightfloor", "-16"},
                                                            {"heightceiling", "128"},
                                                            {"texturefloor", "\"FLOOR4_8\""},
                                                            {"textureceiling", "\"F_SKY1\""},
                                                            {"lightlevel", "160"},
                                                            {"special", "9"},
                                                            {"id", "12"}}}));
  // The sides' escaped names read back as strings.
  EXPECT_NO_THROW(ParseTextmap(text));

  // Hexen lines: the activation in bits 10 to 12, and Line_SetIdentification
  // (121) turned into the line's id.
  Bytes lines;
  // Appends one 16-byte Hexen linedef: 6 bytes for vertices and flags, 1 for the special, 5 for
  // its arguments and 4 for the sides. The front side is fixed at 0.
  const auto hexen_line = [&lines](int flags, int special, std::array<int, 5> args, int back) {
    for (int v : {0, 1, flags}) testing::Put16(lines, static_cast<std::uint16_t>(v));
    lines.push_back(std::byte(special));
    for (int a : args) lines.push_back(std::byte(a));
    testing::Put16(lines, 0), testing::Put16(lines, static_cast<std::uint16_t>(back));
  };
  hexen_line(4 | 0x200 | (1 << 10), 12, {3, 16, 0, 0, 0}, 1);  // a door on use, repeatable
  // The activation is a number in three bits, not three flags: 6 alone gives both playeruse and
  // passuse.
  hexen_line(6 << 10, 80, {1, 0, 0, 0, 0}, 0xFFFF);            // use through
  // The id is built from two arguments, arg0 + 256 * arg4 = 7 + 256 = 263. The special and its
  // arguments leave no fields, nor do activation 3 and bit 0x2000; only 0x8000 shows, as
  // blockeverything.
  hexen_line(0x2000 | 0x8000 | (3 << 10), 121, {7, 0, 0, 0, 1}, 0xFFFF);
  testing::WadBuilder hexen;
  hexen.Add("MAP01").AddHexenThings("THINGS", {}).Add("LINEDEFS", lines).Add("BEHAVIOR");
  EXPECT_EQ(
      BlocksOf(TextmapOf(testing::ReadWadLumps(testing::ConvertMapsToUdmf(hexen.Build())), "MAP01"),
               "linedef"),
      (std::vector<Fields>{
          WithTrue({{"v1", "0"},
                    {"v2", "1"},
                    {"special", "12"},
                    {"arg0", "3"},
                    {"arg1", "16"},
                    {"sidefront", "0"},
                    {"sideback", "1"}},
                   {"twosided", "repeatspecial", "playeruse"}),
          WithTrue({{"v1", "0"}, {"v2", "1"}, {"special", "80"}, {"arg0", "1"}, {"sidefront", "0"}},
                   {"playeruse", "passuse"}),
          WithTrue({{"v1", "0"}, {"v2", "1"}, {"id", "263"}, {"sidefront", "0"}},
                   {"blockeverything"}),
      }));
}

TEST(UdmfConvert, RefusesAWadThatDoesNotFitItsBytes) {
  testing::WadBuilder wad;
  wad.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes({1}));
  Bytes bad_directory = wad.Build();
  // Bytes 8 to 11 of the header hold the directory's offset. Pointed at the end of the file, it
  // leaves no room for the two 16-byte entries.
  testing::Set32(bad_directory, 8, static_cast<std::uint32_t>(bad_directory.size()));
  EXPECT_THROW(testing::ConvertMapsToUdmf(bad_directory), std::runtime_error);
  // This layout has the directory right behind the 12-byte header. THINGS is the second entry, at
  // 12 + 16 = 28, and its size follows a 4-byte offset, at 32.
  Bytes bad_lump = wad.Build(true);
  testing::Set32(bad_lump, 12 + 16 + 4, 1000);  // THINGS' size
  EXPECT_THROW(testing::ConvertMapsToUdmf(bad_lump), std::runtime_error);
  // One byte short of the 12-byte header.
  EXPECT_THROW(testing::ConvertMapsToUdmf(Bytes(11)), std::runtime_error);
}

// Freedoom's Doom II IWAD, where the package is installed: every map keeps
// its things' count and types in order, and every other lump stays.
TEST(UdmfConvert, Freedoom2KeepsEveryMapsThingTypesInOrder) {
  if (!std::filesystem::exists(FREEDOOM2_WAD)) GTEST_SKIP() << FREEDOOM2_WAD << " is missing";
  std::ifstream in(FREEDOOM2_WAD, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<char> chars((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  Bytes original(chars.size());
  std::memcpy(original.data(), chars.data(), chars.size());
  const auto before = testing::ReadWadLumps(original);
  const auto after = testing::ReadWadLumps(testing::ConvertMapsToUdmf(original));

  // Two cursors run side by side: i over the original lumps and j over the converted ones. They
  // part only inside a map, where many binary lumps turn into TEXTMAP and ENDMAP.
  std::size_t maps = 0, things = 0, j = 0;
  for (std::size_t i = 0; i < before.size(); ++i, ++j) {
    ASSERT_LT(j, after.size());
    ASSERT_EQ(before[i].raw_name, after[j].raw_name) << "lump " << i;
    ASSERT_EQ(before[i].data, after[j].data) << before[i].name();
    // Only a lump directly followed by THINGS is a map marker; any other is done once its name and
    // data match. The test for the last lump comes first, so before[i + 1] is never read past the
    // end.
    if (i + 1 == before.size() || before[i + 1].name() != "THINGS") continue;
    SCOPED_TRACE(std::string(before[i].name()));
    ++maps;
    ASSERT_EQ(after[j + 1].name(), "TEXTMAP");
    const std::string text = TextOf(after[j + 1].data);
    const Textmap map = ParseTextmap(text);
    EXPECT_EQ(map.name_space, "doom");
    const Bytes& binary = before[i + 1].data;
    ASSERT_EQ(map.things.size(), binary.size() / 10);
    for (std::size_t t = 0; t < map.things.size(); ++t) {
      ASSERT_TRUE(map.things[t].has_type);
      // A Doom thing takes 10 bytes with its type at offset 6, so thing 2 has its type at byte 26.
      ASSERT_EQ(map.things[t].type, testing::Get16(binary, 10 * t + 6)) << "thing " << t;
    }
    things += map.things.size();
    for (const auto& [name, size, kind] :
         {std::tuple{"VERTEXES", 4, "vertex"}, std::tuple{"LINEDEFS", 14, "linedef"},
          std::tuple{"SIDEDEFS", 30, "sidedef"}, std::tuple{"SECTORS", 26, "sector"}}) {
      std::size_t records = 0;
      // Counting starts behind the marker and stops at the first lump that belongs to no map, so
      // another map's records are not mixed in. A missing lump leaves 0 records, and then no block
      // may appear.
      for (std::size_t k = i + 1;
           k < before.size() && testing::convert_detail::IsMapLump(before[k].name()); ++k) {
        if (before[k].name() == name) records = before[k].data.size() / size;
      }
      EXPECT_EQ(BlocksOf(text, kind).size(), records) << name;
    }
    while (i + 1 < before.size() && testing::convert_detail::IsMapLump(before[i + 1].name())) ++i;
    // With the marker at j, TEXTMAP is at j + 1 and ENDMAP at j + 2. The loop's own step then
    // moves both cursors to the lump after the map.
    j += 2;  // TEXTMAP, ENDMAP
    ASSERT_EQ(after[j].name(), "ENDMAP");
  }
  // Catches extra lumps at the end of the result, which the loop over the original would not
  // reach.
  EXPECT_EQ(j, after.size());
  EXPECT_EQ(maps, 32u);
  EXPECT_GT(things, 10000u);
}

}  // namespace
}  // namespace morvane
