#pragma once

// The on-disk records of a WAD file. Every field is a little-endian byte
// array, so the structs have no padding and no alignment, and their layout is
// the file's layout whatever the host.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace morvane {

struct Le16 {
  std::array<std::uint8_t, 2> bytes;
  constexpr std::uint16_t get() const {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  constexpr void set(std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
  }
};

struct Le32 {
  std::array<std::uint8_t, 4> bytes;
  constexpr std::int32_t get() const {
    const std::uint32_t u = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                            (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(u);
  }
  constexpr void set(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
};

// The size of a lump name in the directory.
constexpr std::size_t kLumpNameSize = 8;

struct RawWadHeader {
  std::array<char, 4> identification;  // IWAD, PWAD or anything: never examined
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

enum class ThingFormat { kDoom, kHexen };

struct ThingLayout {
  std::size_t record_size;
  std::size_t type_offset;
};

constexpr ThingLayout LayoutOf(ThingFormat format) {
  return format == ThingFormat::kDoom
             ? ThingLayout{sizeof(RawDoomThing), offsetof(RawDoomThing, type)}
             : ThingLayout{sizeof(RawHexenThing), offsetof(RawHexenThing, type)};
}

constexpr std::string_view FormatName(ThingFormat format) {
  return format == ThingFormat::kDoom ? "Doom" : "Hexen";
}

// A lump name as engines read it: up to its first NUL.
constexpr std::string_view LumpNameUpToNul(std::string_view name) {
  return name.substr(0, name.find('\0'));
}

// A lump name fit for a report: up to its first NUL, with every byte that is
// not a printable ASCII character shown as "?".
inline std::string PrintableLumpName(std::string_view name) {
  std::string text(LumpNameUpToNul(name));
  for (char& c : text) {
    if (c < '!' || c > '~') c = '?';
  }
  return text;
}

// Reads a record from bytes of the file.
template <typename Raw>
Raw LoadRaw(const std::byte* data) {
  Raw raw;
  std::memcpy(&raw, data, sizeof raw);
  return raw;
}

}  // namespace morvane
