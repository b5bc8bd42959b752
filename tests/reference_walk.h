#pragma once

// The walk done the plain way, one field at a time over a byte vector, to
// check the buffered walk against. It takes the same map format rule and the
// same clipping of records at the end of the file.

#include <algorithm>
#include <string>

#include "random/random_source.h"
#include "things/change_thing.h"
#include "wad_builder.h"

namespace morvane::testing {

inline std::int32_t Get32(const Bytes& in, std::int64_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::to_integer<std::uint32_t>(in[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

inline std::string NameAt(const Bytes& in, std::int64_t at, int count) {
  std::string name;
  for (int i = 0; i < count; ++i) name.push_back(static_cast<char>(in[at + i]));
  return name;
}

inline bool IsHexenMap(const Bytes& in, std::int64_t dir, std::int32_t count, std::int32_t i) {
  static const char* const kMapLumps[] = {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                          "SSECTORS", "NODES",    "SECTORS",  "REJECT",
                                          "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
  for (std::int32_t j = i + 1; j < count && j <= i + 11; ++j) {
    std::string name = NameAt(in, dir + 16 * std::int64_t{j} + 8, 8);
    name = name.substr(0, name.find('\0'));
    if (std::find(std::begin(kMapLumps), std::end(kMapLumps), name) == std::end(kMapLumps)) break;
    if (name == "BEHAVIOR") return true;
  }
  return false;
}

// Rewrites `wad` as the walk should; returns false where the walk must refuse
// the file without writing.
inline bool ReferenceWalk(Bytes& wad, const CategorySwitches& switches, RandomSource& random) {
  const auto size = static_cast<std::int64_t>(wad.size());
  if (size < 12) return false;
  const std::int32_t count = Get32(wad, 4);
  const std::int32_t dir = Get32(wad, 8);
  if (count <= 0) return true;
  if (dir < 0 || std::int64_t{dir} + 16 * std::int64_t{count} > size) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t entry = std::int64_t{dir} + 16 * std::int64_t{i};
    if (NameAt(wad, entry + 8, 6) != "THINGS") continue;
    const std::int32_t offset = Get32(wad, entry);
    const std::int32_t lump_size = Get32(wad, entry + 4);
    const bool hexen = IsHexenMap(wad, dir, count, i);
    const std::int64_t record = hexen ? 20 : 10, type_at = hexen ? 10 : 6;
    const std::int64_t records = lump_size / record;
    for (std::int64_t r = 0; r < records; ++r) {
      const std::int64_t at = std::int64_t{offset} + r * record;
      if (offset < 0 || at + record > size) break;
      const std::uint16_t type = Get16(wad, at + type_at);
      const std::uint16_t out = ChangeThing(type, switches, random);
      wad[at + type_at] = std::byte(out & 0xff);
      wad[at + type_at + 1] = std::byte(out >> 8);
    }
  }
  return true;
}

}  // namespace morvane::testing
