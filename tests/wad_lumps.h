#pragma once

// The lumps of WADs built or read in tests, entry by entry, to compare files
// lump by lump.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "wad_builder.h"

namespace morvane::testing {

struct WadLump {
  std::string raw_name;  // the directory's 8 bytes, as they are
  std::int32_t offset = 0;
  Bytes data;
  // The name up to its first NUL, as engines read it.
  std::string_view name() const {
    const std::string_view raw = raw_name;
    return raw.substr(0, raw.find('\0'));
  }
};

inline std::uint32_t Get32u(const Bytes& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | std::to_integer<std::uint32_t>(in[at + i]);
  return v;
}

// The lumps of a WAD in directory order. Throws std::runtime_error when the
// header, the directory or a lump does not fit in the bytes.
inline std::vector<WadLump> ReadWadLumps(const Bytes& wad) {
  if (wad.size() < 12) throw std::runtime_error("WAD shorter than its header");
  const std::uint32_t count = Get32u(wad, 4), directory = Get32u(wad, 8);
  if (count > 0x7FFFFFFF || directory > 0x7FFFFFFF || directory > wad.size() ||
      std::uint64_t{count} * 16 > wad.size() - directory) {
    throw std::runtime_error("WAD directory outside the file");
  }
  std::vector<WadLump> lumps;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 16 * std::size_t{i};
    const std::uint32_t offset = Get32u(wad, entry), size = Get32u(wad, entry + 4);
    if (offset > wad.size() || size > wad.size() - offset) {
      throw std::runtime_error("WAD lump " + std::to_string(i) + " outside the file");
    }
    WadLump lump;
    lump.offset = static_cast<std::int32_t>(offset);
    lump.raw_name.assign(reinterpret_cast<const char*>(wad.data() + entry + 8), 8);
    lump.data.assign(wad.begin() + offset, wad.begin() + offset + size);
    lumps.push_back(std::move(lump));
  }
  return lumps;
}

// A WAD of these lumps, in this order, under the given identification.
inline Bytes WriteWad(const std::string& identification, const std::vector<WadLump>& lumps) {
  WadBuilder builder(identification);
  for (const WadLump& lump : lumps) builder.Add(lump.raw_name, lump.data);
  return builder.Build();
}

// The types of a Doom-format THINGS lump, in order.
inline std::vector<std::uint16_t> DoomTypes(const Bytes& things) {
  std::vector<std::uint16_t> types;
  for (std::size_t at = 0; at + 10 <= things.size(); at += 10)
    types.push_back(Get16(things, at + 6));
  return types;
}

}  // namespace morvane::testing
