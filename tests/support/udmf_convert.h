#pragma once

// Turns the binary maps of a WAD into UDMF maps with the same things in the
// same order, so tests can hold the shuffle of a TEXTMAP against that of the
// binary map it came from.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/wad_builder.h"
#include "support/wad_lumps.h"

namespace morvane::testing {

// `wad` with every binary map turned into a UDMF map: the marker, a TEXTMAP
// with its things, vertices, lines, sides and sectors, and ENDMAP. A Doom-format
// map gets namespace "doom"; a Hexen-format one (with BEHAVIOR) gets "zdoom"
// and keeps its BEHAVIOR and SCRIPTS before ENDMAP, where ports read them.
// Node, segment, reject and blockmap lumps go, as ports build their own for
// UDMF maps. Every other lump stays, bytes and order.
inline Bytes ConvertMapsToUdmf(const Bytes& wad);

// The TEXTMAP for a map of these lumps (any may be empty).
struct BinaryMap {
  Bytes things, linedefs, sidedefs, vertexes, sectors;
  bool hexen = false;
};
inline std::string BinaryMapTextmap(const BinaryMap& map);

// -- Implementation ---------------------------------------------------------

namespace convert_detail {

inline std::uint16_t U16(const Bytes& in, std::size_t at) { return Get16(in, at); }
inline std::int16_t S16(const Bytes& in, std::size_t at) {
  return static_cast<std::int16_t>(Get16(in, at));
}

// An 8-byte texture or flat name as a quoted string.
inline std::string QuotedName(const Bytes& in, std::size_t at) {
  std::string out = "\"";
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = static_cast<char>(in[at + i]);
    if (c == '\0') break;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class Block {
 public:
  Block(std::string& out, const char* kind, std::size_t index) : out_(out) {
    out_ += kind;
    out_ += " // " + std::to_string(index) + "\n{\n";
  }
  ~Block() { out_ += "}\n\n"; }
  void Int(const char* key, long value) { Line(key, std::to_string(value)); }
  void Float(const char* key, long value) { Line(key, std::to_string(value) + ".000"); }
  void Text(const char* key, std::string quoted) { Line(key, quoted); }
  void Flag(const char* key, bool on) {
    if (on) Line(key, "true");
  }
  void IntUnlessZero(const char* key, long value) {
    if (value != 0) Int(key, value);
  }

 private:
  void Line(const char* key, const std::string& value) {
    out_ += key;
    out_ += " = " + value + ";\n";
  }
  std::string& out_;
};

inline void Skills(Block& b, std::uint16_t flags) {
  b.Flag("skill1", flags & 1), b.Flag("skill2", flags & 1), b.Flag("skill3", flags & 2);
  b.Flag("skill4", flags & 4), b.Flag("skill5", flags & 4), b.Flag("ambush", flags & 8);
}

inline void WriteDoomThing(std::string& out, const Bytes& in, std::size_t at, std::size_t index) {
  Block b(out, "thing", index);
  b.Float("x", S16(in, at)), b.Float("y", S16(in, at + 2)), b.Int("angle", S16(in, at + 4));
  b.Int("type", U16(in, at + 6));
  const std::uint16_t flags = U16(in, at + 8);
  Skills(b, flags);
  // Boom and MBF ignore their bits where bit 8 is set: old editors set junk.
  const bool boom = (flags & 0x100) == 0;
  b.Flag("single", !(flags & 16));
  b.Flag("dm", !(boom && (flags & 32)));
  b.Flag("coop", !(boom && (flags & 64)));
  b.Flag("friend", boom && (flags & 128));
}

inline void WriteHexenThing(std::string& out, const Bytes& in, std::size_t at, std::size_t index) {
  Block b(out, "thing", index);
  b.IntUnlessZero("id", S16(in, at));
  b.Float("x", S16(in, at + 2)), b.Float("y", S16(in, at + 4));
  if (S16(in, at + 6) != 0) b.Float("height", S16(in, at + 6));
  b.Int("angle", S16(in, at + 8)), b.Int("type", U16(in, at + 10));
  const std::uint16_t flags = U16(in, at + 12);
  Skills(b, flags);
  b.Flag("dormant", flags & 16), b.Flag("class1", flags & 32), b.Flag("class2", flags & 64);
  b.Flag("class3", flags & 128), b.Flag("single", flags & 256), b.Flag("coop", flags & 512);
  b.Flag("dm", flags & 1024), b.Flag("translucent", flags & 2048);
  b.Flag("invisible", flags & 4096), b.Flag("friend", flags & 8192);
  b.Flag("standing", flags & 16384);
  b.IntUnlessZero("special", std::to_integer<int>(in[at + 14]));
  const char* const kArgs[] = {"arg0", "arg1", "arg2", "arg3", "arg4"};
  for (int i = 0; i < 5; ++i) b.IntUnlessZero(kArgs[i], std::to_integer<int>(in[at + 15 + i]));
}

inline void LineFlags(Block& b, std::uint16_t flags) {
  const char* const kNames[] = {"blocking",   "blockmonsters", "twosided",
                                "dontpegtop", "dontpegbottom", "secret",
                                "blocksound", "dontdraw",      "mapped"};
  for (int i = 0; i < 9; ++i) b.Flag(kNames[i], flags & (1u << i));
}

inline void Sides(Block& b, std::uint16_t front, std::uint16_t back) {
  b.Int("sidefront", front == 0xFFFF ? -1 : front);
  if (back != 0xFFFF) b.Int("sideback", back);
}

inline void WriteDoomLinedef(std::string& out, const Bytes& in, std::size_t at, std::size_t index) {
  Block b(out, "linedef", index);
  b.Int("v1", U16(in, at)), b.Int("v2", U16(in, at + 2));
  const std::uint16_t flags = U16(in, at + 4);
  LineFlags(b, flags);
  b.Flag("passuse", flags & 512);
  b.IntUnlessZero("special", U16(in, at + 6));
  // Doom's tag both names the line and is its special's target.
  b.IntUnlessZero("id", U16(in, at + 8)), b.IntUnlessZero("arg0", U16(in, at + 8));
  Sides(b, U16(in, at + 10), U16(in, at + 12));
}

inline void WriteHexenLinedef(std::string& out, const Bytes& in, std::size_t at,
                              std::size_t index) {
  Block b(out, "linedef", index);
  b.Int("v1", U16(in, at)), b.Int("v2", U16(in, at + 2));
  const std::uint16_t flags = U16(in, at + 4);
  LineFlags(b, flags);
  int special = std::to_integer<int>(in[at + 6]);
  int args[5];
  for (int i = 0; i < 5; ++i) args[i] = std::to_integer<int>(in[at + 7 + i]);
  if (special == 121) {  // Line_SetIdentification: UDMF has the id field for it
    b.Int("id", args[0] + 256 * args[4]);
    special = 0;
    for (int& arg : args) arg = 0;
  }
  if (special != 0) {
    b.Int("special", special);
    b.Flag("repeatspecial", flags & 0x200);
    switch ((flags >> 10) & 7) {
      case 0:
        b.Flag("playercross", true);
        break;
      case 1:
        b.Flag("playeruse", true);
        break;
      case 2:
        b.Flag("monstercross", true);
        break;
      case 3:
        b.Flag("impact", true);
        break;
      case 4:
        b.Flag("playerpush", true);
        break;
      case 5:
        b.Flag("missilecross", true);
        break;
      case 6:
        b.Flag("playeruse", true), b.Flag("passuse", true);
        break;
      case 7:
        b.Flag("anycross", true);
        break;
    }
    b.Flag("monsteractivate", flags & 0x2000);
  }
  b.Flag("blockplayers", flags & 0x4000), b.Flag("blockeverything", flags & 0x8000);
  const char* const kArgs[] = {"arg0", "arg1", "arg2", "arg3", "arg4"};
  for (int i = 0; i < 5; ++i) b.IntUnlessZero(kArgs[i], args[i]);
  Sides(b, U16(in, at + 12), U16(in, at + 14));
}

inline void WriteSidedef(std::string& out, const Bytes& in, std::size_t at, std::size_t index) {
  Block b(out, "sidedef", index);
  b.IntUnlessZero("offsetx", S16(in, at)), b.IntUnlessZero("offsety", S16(in, at + 2));
  b.Text("texturetop", QuotedName(in, at + 4)), b.Text("texturebottom", QuotedName(in, at + 12));
  b.Text("texturemiddle", QuotedName(in, at + 20)), b.Int("sector", U16(in, at + 28));
}

inline void WriteSector(std::string& out, const Bytes& in, std::size_t at, std::size_t index) {
  Block b(out, "sector", index);
  b.Int("heightfloor", S16(in, at)), b.Int("heightceiling", S16(in, at + 2));
  b.Text("texturefloor", QuotedName(in, at + 4)), b.Text("textureceiling", QuotedName(in, at + 12));
  b.Int("lightlevel", S16(in, at + 20)), b.IntUnlessZero("special", S16(in, at + 22));
  b.IntUnlessZero("id", S16(in, at + 24));
}

inline void WriteVertex(std::string& out, const Bytes& in, std::size_t at, std::size_t index) {
  Block b(out, "vertex", index);
  b.Float("x", S16(in, at)), b.Float("y", S16(in, at + 2));
}

// Whole records only, as engines read them.
template <typename Write>
void EachRecord(std::string& out, const Bytes& lump, std::size_t size, Write write) {
  for (std::size_t i = 0; (i + 1) * size <= lump.size(); ++i) write(out, lump, i * size, i);
}

inline bool IsMapLump(std::string_view name) {
  for (std::string_view lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
                                "NODES", "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"}) {
    if (name == lump) return true;
  }
  return false;
}

inline std::string RawName(std::string_view name) {
  std::string raw(name.substr(0, 8));
  raw.resize(8, '\0');
  return raw;
}

}  // namespace convert_detail

inline std::string BinaryMapTextmap(const BinaryMap& map) {
  using namespace convert_detail;
  std::string out = map.hexen ? "namespace = \"zdoom\";\n\n" : "namespace = \"doom\";\n\n";
  if (map.hexen) {
    EachRecord(out, map.things, 20, WriteHexenThing);
  } else {
    EachRecord(out, map.things, 10, WriteDoomThing);
  }
  EachRecord(out, map.vertexes, 4, WriteVertex);
  if (map.hexen) {
    EachRecord(out, map.linedefs, 16, WriteHexenLinedef);
  } else {
    EachRecord(out, map.linedefs, 14, WriteDoomLinedef);
  }
  EachRecord(out, map.sidedefs, 30, WriteSidedef);
  EachRecord(out, map.sectors, 26, WriteSector);
  return out;
}

inline Bytes ConvertMapsToUdmf(const Bytes& wad) {
  using namespace convert_detail;
  const std::vector<WadLump> lumps = ReadWadLumps(wad);
  std::vector<WadLump> out;
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    out.push_back(lumps[i]);
    if (i + 1 >= lumps.size() || lumps[i + 1].name() != "THINGS") continue;
    // The map's lumps follow its marker.
    BinaryMap map;
    const WadLump* behavior = nullptr;
    const WadLump* scripts = nullptr;
    std::size_t j = i + 1;
    for (; j < lumps.size() && IsMapLump(lumps[j].name()); ++j) {
      const std::string_view name = lumps[j].name();
      const Bytes& data = lumps[j].data;
      if (name == "THINGS") map.things = data;
      if (name == "LINEDEFS") map.linedefs = data;
      if (name == "SIDEDEFS") map.sidedefs = data;
      if (name == "VERTEXES") map.vertexes = data;
      if (name == "SECTORS") map.sectors = data;
      if (name == "BEHAVIOR") behavior = &lumps[j];
      if (name == "SCRIPTS") scripts = &lumps[j];
    }
    map.hexen = behavior != nullptr;
    const std::string text = BinaryMapTextmap(map);
    Bytes textmap(text.size());
    std::memcpy(textmap.data(), text.data(), text.size());
    out.push_back({RawName("TEXTMAP"), 0, std::move(textmap)});
    if (behavior) out.push_back(*behavior);
    if (scripts) out.push_back(*scripts);
    out.push_back({RawName("ENDMAP"), 0, {}});
    i = j - 1;
  }
  return WriteWad(std::string(reinterpret_cast<const char*>(wad.data()), 4), out);
}

}  // namespace morvane::testing
