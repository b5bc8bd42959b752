#pragma once

// Bytes in tests: little-endian fields, as WAD and ZIP files keep them, read
// and written by offset, and text taken as bytes and back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::testing {

using Bytes = std::vector<std::byte>;

// Appended at the end.
inline void Put16(Bytes& out, std::uint16_t v) {
  out.push_back(std::byte(v & 0xff));
  out.push_back(std::byte(v >> 8));
}
inline void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::byte((v >> (8 * i)) & 0xff));
}

// Written over the bytes at `at`.
inline void Set16(Bytes& out, std::size_t at, std::uint16_t v) {
  out[at] = std::byte(v & 0xff);
  out[at + 1] = std::byte(v >> 8);
}
inline void Set32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = std::byte((v >> (8 * i)) & 0xff);
}

inline std::uint16_t Get16(const Bytes& in, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(in[at]) |
                                    (std::to_integer<unsigned>(in[at + 1]) << 8));
}
inline std::uint32_t Get32(const Bytes& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | std::to_integer<std::uint32_t>(in[at + i]);
  return v;
}
// Signed, as a WAD's counts, offsets and sizes are.
inline std::int32_t GetInt32(const Bytes& in, std::size_t at) {
  return static_cast<std::int32_t>(Get32(in, at));
}

// The bytes of `text`, and the text of `bytes`, one byte a character.
inline Bytes BytesOf(std::string_view text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  return Bytes(data, data + text.size());
}
inline std::string TextOf(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace morvane::testing
