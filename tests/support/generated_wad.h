#pragma once

// A large WAD for measuring: `maps` Doom maps of `things` things each, every
// map with a marker, its THINGS lump and a LINEDEFS lump, then a lump of
// `filler_bytes` that no map owns, as a WAD's pictures and sounds are.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvane::bench {

struct LumpPlace {
  std::int64_t offset, size;
};

inline void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Writes the file and returns where its THINGS lumps lie.
inline std::vector<LumpPlace> WriteGeneratedWad(const std::string& path, int maps, int things,
                                                std::int64_t filler_bytes = 0) {
  // A mix of listed and unlisted types, as real maps have.
  const std::uint16_t types[] = {1, 9, 3001, 2011, 2048, 16, 2014, 3004, 2035, 67, 2013, 5};
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + path);
  std::vector<unsigned char> header(12);
  std::fwrite(header.data(), 1, header.size(), out);
  std::int64_t offset = 12;
  std::vector<LumpPlace> places;
  std::vector<unsigned char> directory;
  auto entry = [&](std::int64_t at, std::int64_t size, const char* name) {
    Put32(directory, static_cast<std::uint32_t>(at));
    Put32(directory, static_cast<std::uint32_t>(size));
    char padded[8] = {};
    for (int i = 0; i < 8 && name[i]; ++i) padded[i] = name[i];
    directory.insert(directory.end(), padded, padded + 8);
  };
  std::vector<unsigned char> lump;
  for (int m = 0; m < maps; ++m) {
    char marker[9];
    std::snprintf(marker, sizeof marker, "MAP%02d", m % 100);
    entry(offset, 0, marker);
    lump.clear();
    for (int t = 0; t < things; ++t) {
      const std::uint16_t fields[5] = {static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(m),
                                       90, types[(t + m) % std::size(types)], 7};
      for (std::uint16_t f : fields) {
        lump.push_back(static_cast<unsigned char>(f));
        lump.push_back(static_cast<unsigned char>(f >> 8));
      }
    }
    entry(offset, static_cast<std::int64_t>(lump.size()), "THINGS");
    places.push_back({offset, static_cast<std::int64_t>(lump.size())});
    std::fwrite(lump.data(), 1, lump.size(), out);
    offset += static_cast<std::int64_t>(lump.size());
    const std::vector<unsigned char> linedefs(14 * 1000, 0x11);
    entry(offset, static_cast<std::int64_t>(linedefs.size()), "LINEDEFS");
    std::fwrite(linedefs.data(), 1, linedefs.size(), out);
    offset += static_cast<std::int64_t>(linedefs.size());
  }
  if (filler_bytes > 0) {
    std::vector<unsigned char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<unsigned char>(i * 131 >> 3);
    entry(offset, filler_bytes, "FILLER");
    for (std::int64_t left = filler_bytes; left > 0;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, block.size()));
      std::fwrite(block.data(), 1, n, out);
      left -= static_cast<std::int64_t>(n);
    }
    offset += filler_bytes;
  }
  std::fwrite(directory.data(), 1, directory.size(), out);
  header.assign({'P', 'W', 'A', 'D'});
  Put32(header, static_cast<std::uint32_t>(directory.size() / 16));
  Put32(header, static_cast<std::uint32_t>(offset));
  std::fseek(out, 0, SEEK_SET);
  std::fwrite(header.data(), 1, header.size(), out);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
  return places;
}

}  // namespace morvane::bench
