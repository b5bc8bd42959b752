#pragma once

// Files whose default rewrite builds a new file: WADs with UDMF maps, whose
// TEXTMAPs change length, and PK3 archives of WADs. Their size is the
// caller's, from a few blocks for fault tables to tens of MB for runs that
// must last. What the core makes of them is the reference the command
// line's output is held to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/memory_file.h"
#include "pipeline/shuffle_file.h"
#include "support/core_rewrite.h"
#include "support/udmf_convert.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

namespace morvane::testing {

// A mix of listed and unlisted types, with a player start first.
inline std::vector<std::uint16_t> MixedTypes(int count, int shift) {
  static const std::uint16_t kTypes[] = {9, 3001, 2011, 2048, 2014, 3004, 2035, 2013, 5, 3002, 58};
  std::vector<std::uint16_t> types{1};
  for (int i = 1; i < count; ++i) types.push_back(kTypes[(i + shift) % std::size(kTypes)]);
  return types;
}

// "MAP01" to "MAP99".
inline std::string MapName(int number) {
  return (number < 10 ? "MAP0" : "MAP") + std::to_string(number);
}

// A binary MAP01, then `udmf_maps` UDMF maps of `things` things each, and a
// lump of other data after every map, so every part of the file moves when a
// TEXTMAP before it changes length.
inline Bytes UdmfWad(int udmf_maps, int things) {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(MixedTypes(things / 4 + 2, 0)));
  builder.Add("LINEDEFS", Bytes(14 * 8, std::byte{0x11}));
  for (int m = 0; m < udmf_maps; ++m) {
    BinaryMap map;
    map.things = DoomThingsOfTypes(MixedTypes(things, m));
    builder.Add(MapName(m + 2)).Add("TEXTMAP", BytesOf(BinaryMapTextmap(map))).Add("ENDMAP");
    builder.Add("DEMO" + std::to_string(m + 1), Bytes(3000 + 7 * m, std::byte(0x40 + m)));
  }
  return builder.Build();
}

// A binary map as a WAD of its own, for an archive's maps/NAME.wad entry.
inline Bytes BinaryMapWad(const std::string& marker, int things, int shift) {
  WadBuilder builder;
  builder.Add(marker).AddDoomThings("THINGS", DoomThingsOfTypes(MixedTypes(things, shift)));
  builder.Add("LINEDEFS", Bytes(14 * 64, std::byte{0x22}));
  return builder.Build();
}

// An archive of `maps` binary map entries and one of UDMF maps (`things`
// each), around a stored texture, a deflated text with a comment and an
// extra field, and a MAPINFO.
inline Bytes MapsPk3(int maps, int things) {
  std::vector<ZipEntryDraft> entries;
  entries.push_back({.name = "MAPINFO", .data = "map MAP01 \"Entryway\" { next = \"MAP02\" }\n"});
  for (int m = 0; m < maps; ++m) {
    entries.push_back({.name = "maps/" + MapName(m + 1) + ".wad",
                       .data = TextOf(BinaryMapWad(MapName(m + 1), things, m))});
    if (m == 0) {
      entries.push_back({.name = "textures/wall.png",
                         .data = std::string(20000, '\x89'),
                         .method = ZIP_CM_STORE});
    }
  }
  entries.push_back({.name = "maps/udmf.wad", .data = TextOf(UdmfWad(1, things / 4 + 2))});
  entries.push_back({.name = "README.txt",
                     .data = "Maps for a test.\n",
                     .comment = "its comment",
                     .extra_fields = {{0xCAFE, "extra", ZIP_FL_CENTRAL | ZIP_FL_LOCAL}},
                     .mtime = LocalTime(2022, 3, 4, 5, 6, 8)});
  return BuildZip(entries, "the archive's comment");
}

}  // namespace morvane::testing
