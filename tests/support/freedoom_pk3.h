#pragma once

// Freedoom's Doom II maps as a PK3, the way map sets ship them: each map a
// WAD of its own under maps/MAPxx.wad, among entries that are not maps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/wad_builder.h"
#include "support/wad_lumps.h"
#include "support/zip_builder.h"

namespace morvane::testing {

struct MapWad {
  std::string marker;  // "MAP01"
  Bytes wad;           // a PWAD of the marker and the map's lumps
};

// Each binary map of `wad` as a PWAD of its own, in directory order.
inline std::vector<MapWad> SplitMaps(const Bytes& wad) {
  static constexpr std::string_view kMapLumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                                   "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                                   "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
  auto is_map_lump = [](std::string_view name) {
    for (std::string_view lump : kMapLumps) {
      if (name == lump) return true;
    }
    return false;
  };
  const std::vector<WadLump> lumps = ReadWadLumps(wad);
  std::vector<MapWad> maps;
  for (std::size_t i = 0; i + 1 < lumps.size(); ++i) {
    if (lumps[i + 1].name() != "THINGS") continue;
    std::vector<WadLump> map = {lumps[i]};
    std::size_t j = i + 1;
    for (; j < lumps.size() && is_map_lump(lumps[j].name()); ++j) map.push_back(lumps[j]);
    maps.push_back({std::string(lumps[i].name()), WriteWad("PWAD", map)});
    i = j - 1;
  }
  return maps;
}

struct MapsArchive {
  Bytes bytes;
  std::vector<std::string> map_entries;  // in the central directory's order
  std::vector<MapWad> maps;              // in the same order
};

// The maps of `iwad` as maps/MAPxx.wad entries, in an order that is neither
// the IWAD's nor the names', every other one deflated and the rest stored,
// with a MAPINFO first, a picture stored as it is and a text deflated with a
// comment, an extra field and a time among them.
inline MapsArchive MapsArchiveOf(const Bytes& iwad) {
  const std::vector<MapWad> maps = SplitMaps(iwad);
  std::vector<ZipEntryDraft> entries;
  std::string mapinfo;
  for (const MapWad& map : maps) mapinfo += "map " + map.marker + " lookup \"HUSTR\"\n{\n}\n";
  entries.push_back({.name = "MAPINFO", .data = mapinfo});
  MapsArchive archive;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const MapWad& map = maps[(i * 13) % maps.size()];  // 13 and 32 share no factor
    archive.maps.push_back(map);
    archive.map_entries.push_back("maps/" + map.marker + ".wad");
    const Bytes& wad = map.wad;
    entries.push_back({.name = archive.map_entries.back(),
                       .data = std::string(reinterpret_cast<const char*>(wad.data()), wad.size()),
                       .method = i % 2 ? ZIP_CM_STORE : ZIP_CM_DEFLATE});
    if (i == 9) {
      std::string picture = "\x89PNG\r\n\x1a\n";
      for (int b = 0; b < 30000; ++b) picture.push_back(static_cast<char>((b * 7919) >> 3));
      entries.push_back({.name = "textures/wall.png", .data = picture, .method = ZIP_CM_STORE});
    }
    if (i == 20) {
      entries.push_back({.name = "credits.txt",
                         .data = std::string(200, '-') + "\nMaps by the Freedoom project.\n",
                         .comment = "who made them",
                         .extra_fields = {{0x7A7A, "some extra", ZIP_FL_CENTRAL | ZIP_FL_LOCAL}},
                         .mtime = LocalTime(2019, 12, 31, 23, 58, 4)});
    }
  }
  archive.bytes = BuildZip(entries, "Freedoom's maps, one WAD each");
  return archive;
}

}  // namespace morvane::testing
