#pragma once

// The lumps of WADs built or read in tests, entry by entry, to compare files
// lump by lump, and their THINGS lumps as the walk finds them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/wad_builder.h"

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

// The lumps of a WAD in directory order. Throws std::runtime_error when the
// header, the directory or a lump does not fit in the bytes.
inline std::vector<WadLump> ReadWadLumps(const Bytes& wad) {
  if (wad.size() < 12) throw std::runtime_error("WAD shorter than its header");
  const auto count = Get32(wad, 4);
  const auto directory = Get32(wad, 8);
  if (count > 0x7FFFFFFF || directory > 0x7FFFFFFF || directory > wad.size() ||
      std::uint64_t{count} * 16 > wad.size() - directory) {
    throw std::runtime_error("WAD directory outside the file");
  }
  std::vector<WadLump> lumps;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 16 * std::size_t{i};
    const auto offset = Get32(wad, entry);
    const auto size = Get32(wad, entry + 4);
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

// `count` bytes at `at`, NULs and all.
inline std::string NameAt(const Bytes& in, std::size_t at, std::size_t count) {
  std::string name;
  for (std::size_t i = 0; i < count; ++i) name.push_back(static_cast<char>(in[at + i]));
  return name;
}

// Whether the THINGS lump of entry `i` is a Hexen map's: BEHAVIOR among the
// eleven entries after it, before any entry that is not a map lump.
inline bool IsHexenMap(const Bytes& in, std::size_t dir, std::int32_t count, std::int32_t i) {
  static const char* const kMapLumps[] = {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                          "SSECTORS", "NODES",    "SECTORS",  "REJECT",
                                          "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
  for (std::int32_t j = i + 1; j < count && j <= i + 11; ++j) {
    std::string name = NameAt(in, dir + 16 * static_cast<std::size_t>(j) + 8, 8);
    name = name.substr(0, name.find('\0'));
    if (std::find(std::begin(kMapLumps), std::end(kMapLumps), name) == std::end(kMapLumps)) break;
    if (name == "BEHAVIOR") return true;
  }
  return false;
}

// A THINGS lump as the walk finds it: an entry whose name begins with THINGS.
struct ThingsLump {
  std::int32_t index = 0;   // of its directory entry
  std::string marker;       // the entry before it, up to its first NUL
  std::int32_t offset = 0;  // as the directory has them
  std::int32_t size = 0;
  bool hexen = false;  // 20-byte records, the type at 10; else 10, at 6
  // Left alone: it reaches past the end of the file (or has a negative
  // offset or size), lies over the header or the directory, or shares a byte
  // with another lump that is not the same THINGS lump (the same offset and
  // size) of a map of the same format.
  bool damaged = false;
  std::int64_t records = 0;  // whole records; 0 when damaged

  // Where record `r`'s type field starts in the file.
  std::size_t TypeAt(std::int64_t r) const {
    return static_cast<std::size_t>(offset + r * (hexen ? 20 : 10) + (hexen ? 10 : 6));
  }
};

// The THINGS lumps of `wad`, in directory order, judged lump by lump against
// every other, the plain way. Throws std::runtime_error when the directory
// does not lie inside the file.
inline std::vector<ThingsLump> ThingsLumps(const Bytes& wad) {
  const auto size = static_cast<std::int64_t>(wad.size());
  if (size < 12) throw std::runtime_error("WAD shorter than its header");
  const std::int32_t count = GetInt32(wad, 4), directory = GetInt32(wad, 8);
  if (count <= 0) return {};
  if (directory < 0 || std::int64_t{directory} + 16 * std::int64_t{count} > size) {
    throw std::runtime_error("WAD directory outside the file");
  }
  auto entry_at = [&](std::int32_t i) {
    return static_cast<std::size_t>(directory) + 16 * static_cast<std::size_t>(i);
  };
  // A lump's bytes: [begin, end), empty for one not wholly inside the file.
  auto bytes_of = [&](std::int32_t i) {
    const std::int64_t offset = GetInt32(wad, entry_at(i));
    const std::int64_t length = GetInt32(wad, entry_at(i) + 4);
    if (offset < 0 || length <= 0 || offset + length > size)
      return std::pair<std::int64_t, std::int64_t>();
    return std::pair<std::int64_t, std::int64_t>(offset, offset + length);
  };
  auto overlap = [](std::pair<std::int64_t, std::int64_t> a,
                    std::pair<std::int64_t, std::int64_t> b) {
    return a.first < a.second && b.first < b.second && a.first < b.second && b.first < a.second;
  };
  std::vector<ThingsLump> lumps;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t entry = entry_at(i);
    if (NameAt(wad, entry + 8, 6) != "THINGS") continue;
    ThingsLump lump;
    lump.index = i;
    if (i > 0) {
      lump.marker = NameAt(wad, entry - 16 + 8, 8);
      lump.marker.resize(std::min(lump.marker.size(), lump.marker.find('\0')));
    }
    lump.offset = GetInt32(wad, entry);
    lump.size = GetInt32(wad, entry + 4);
    lump.hexen = IsHexenMap(wad, static_cast<std::size_t>(directory), count, i);
    const std::pair<std::int64_t, std::int64_t> own(lump.offset,
                                                    std::int64_t{lump.offset} + lump.size);
    lump.damaged = lump.offset < 0 || lump.size < 0 || own.second > size || overlap(own, {0, 12}) ||
                   overlap(own, {directory, std::int64_t{directory} + 16 * std::int64_t{count}});
    for (std::int32_t j = 0; j < count && !lump.damaged; ++j) {
      if (j == i || !overlap(own, bytes_of(j))) continue;
      const bool same = NameAt(wad, entry_at(j) + 8, 6) == "THINGS" &&
                        GetInt32(wad, entry_at(j)) == lump.offset &&
                        GetInt32(wad, entry_at(j) + 4) == lump.size;
      lump.damaged =
          !same || IsHexenMap(wad, static_cast<std::size_t>(directory), count, j) != lump.hexen;
    }
    if (!lump.damaged) lump.records = lump.size / (lump.hexen ? 20 : 10);
    lumps.push_back(std::move(lump));
  }
  return lumps;
}

// Calls `visit(const ThingsLump&)` for each THINGS lump of `wad`, in directory
// order, as ThingsLumps() judges them.
template <typename Visit>
void ForEachThingsLump(const Bytes& wad, Visit visit) {
  for (const ThingsLump& lump : ThingsLumps(wad)) visit(lump);
}

// The types of a THINGS lump's whole records, in order.
inline std::vector<std::uint16_t> ThingTypes(const Bytes& wad, const ThingsLump& lump) {
  std::vector<std::uint16_t> types;
  for (std::int64_t r = 0; r < lump.records; ++r) types.push_back(Get16(wad, lump.TypeAt(r)));
  return types;
}

}  // namespace morvane::testing
