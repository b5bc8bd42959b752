#pragma once

// Little-endian numbers as files hold them. Every field is a byte array, so
// records made of them have no padding and no alignment, and their layout is
// the file's layout whatever the host.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Reads a record from bytes of a file.
template <typename Raw>
Raw LoadRaw(const std::byte* data) {
  Raw raw;
  std::memcpy(&raw, data, sizeof raw);
  return raw;
}

}  // namespace morvane
