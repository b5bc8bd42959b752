#pragma once

// The walk done the plain way, one field at a time over a byte vector, to
// check the buffered walk against, with the plain lists: every map draws for
// its own THINGS lump, one that other maps share too. It takes the same map
// format rule, and leaves the same THINGS lumps alone as damaged.

#include "random/random_source.h"
#include "rules/change_thing.h"
#include "support/wad_builder.h"
#include "support/wad_lumps.h"

namespace morvane::testing {

// Rewrites `wad` as the walk should; returns false where the walk must refuse
// the file without writing.
inline bool ReferenceWalk(Bytes& wad, const CategorySwitches& switches, RandomSource& random) {
  const auto size = static_cast<std::int64_t>(wad.size());
  if (size < 4 || (NameAt(wad, 0, 4) != "IWAD" && NameAt(wad, 0, 4) != "PWAD")) return false;
  if (size < 12) return false;
  const std::int32_t count = GetInt32(wad, 4);
  const std::int32_t dir = GetInt32(wad, 8);
  if (count <= 0) return true;
  if (dir < 0 || std::int64_t{dir} + 16 * std::int64_t{count} > size) return false;
  ForEachThingsLump(wad, [&](const ThingsLump& lump) {
    for (std::int64_t r = 0; r < lump.records; ++r) {
      const std::size_t at = lump.TypeAt(r);
      const std::uint16_t out = ChangeThing(Get16(wad, at), switches, random);
      wad[at] = std::byte(out & 0xff);
      wad[at + 1] = std::byte(out >> 8);
    }
  });
  return true;
}

}  // namespace morvane::testing
