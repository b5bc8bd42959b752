#pragma once

// The on-disk records of a WAD file, made of little-endian fields: their
// layout is the file's layout whatever the host.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/little_endian.h"
#include "things/games.h"

namespace morvane {

// The size of a lump name in the directory.
constexpr std::size_t kLumpNameSize = 8;

// The largest file whose every offset the format's signed 32-bit fields can
// reach.
constexpr std::int64_t kMaxWadSize = std::int64_t{1} << 31;

struct RawWadHeader {
  std::array<char, 4> identification;  // IWAD or PWAD, else the file is not a WAD
  Le32 lump_count;
  Le32 directory_offset;
};

struct RawDirectoryEntry {
  Le32 lump_offset;
  Le32 lump_size;
  std::array<char, kLumpNameSize> name;
};

struct RawDoomThing {
  Le16 x, y, angle, type, flags;
};

// Hexen-format maps keep a thing id, a height and an action special too.
struct RawHexenThing {
  Le16 tid, x, y, height, angle, type, flags;
  std::uint8_t special;
  std::array<std::uint8_t, 5> args;
};

static_assert(sizeof(RawWadHeader) == 12);
static_assert(sizeof(RawDirectoryEntry) == 16);
static_assert(sizeof(RawDoomThing) == 10 && offsetof(RawDoomThing, type) == 6);
static_assert(sizeof(RawHexenThing) == 20 && offsetof(RawHexenThing, type) == 10);

struct ThingLayout {
  std::size_t record_size;
  std::size_t type_offset;
  std::size_t x_offset;  // y follows it
};

// Where a binary map's records keep their types: Hexen's, or Doom's.
constexpr ThingLayout LayoutOf(MapFormat format) {
  return format == MapFormat::kHexen
             ? ThingLayout{sizeof(RawHexenThing), offsetof(RawHexenThing, type),
                           offsetof(RawHexenThing, x)}
             : ThingLayout{sizeof(RawDoomThing), offsetof(RawDoomThing, type),
                           offsetof(RawDoomThing, x)};
}

}  // namespace morvane
