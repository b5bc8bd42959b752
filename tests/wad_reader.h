#pragma once

// Reads the lumps of a WAD built in memory, to compare files entry by entry.

#include <cstdint>
#include <string>
#include <vector>

#include "reference_walk.h"
#include "wad_builder.h"

namespace morvane::testing {

struct WadLump {
  std::string name;  // up to the first NUL
  std::int32_t offset = 0;
  Bytes data;
};

inline std::vector<WadLump> ReadWad(const Bytes& wad) {
  std::vector<WadLump> lumps;
  const auto count = static_cast<std::int32_t>(Get32(wad, 4));
  const auto directory = static_cast<std::int32_t>(Get32(wad, 8));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t entry =
        static_cast<std::size_t>(directory) + 16 * static_cast<std::size_t>(i);
    WadLump lump;
    lump.offset = static_cast<std::int32_t>(Get32(wad, entry));
    const auto size = static_cast<std::int32_t>(Get32(wad, entry + 4));
    const char* name = reinterpret_cast<const char*>(wad.data() + entry + 8);
    lump.name.assign(name, strnlen(name, 8));
    if (size > 0) {
      lump.data.assign(wad.begin() + lump.offset, wad.begin() + lump.offset + size);
    }
    lumps.push_back(std::move(lump));
  }
  return lumps;
}

// The types of a Doom-format THINGS lump, in order.
inline std::vector<std::uint16_t> DoomTypes(const Bytes& things) {
  std::vector<std::uint16_t> types;
  for (std::size_t at = 0; at + 10 <= things.size(); at += 10)
    types.push_back(Get16(things, at + 6));
  return types;
}

}  // namespace morvane::testing
