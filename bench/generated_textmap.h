#pragma once

// A large TEXTMAP for measuring, and a WAD that holds it as its one map.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "generated_wad.h"

namespace morvane::bench {

// Blocks as map editors write them, in a real map's proportions: for each
// sector four vertices, four lines, six sides and two things.
inline std::string GenerateTextmap(std::size_t size) {
  std::string text = "namespace = \"zdoom\";\n\n";
  const char* const kTypes[] = {"3004", "9", "2011", "0x7DA", "+3001", "2048"};
  std::size_t vertex = 0, line = 0, side = 0, thing = 0;
  for (std::size_t sector = 0; text.size() < size; ++sector) {
    const auto n = [](std::size_t i) { return std::to_string(i); };
    for (int i = 0; i < 4; ++i, ++vertex) {
      text += "vertex // " + n(vertex) + "\n{\nx = " + n(vertex * 16 % 8192) + ".000;\ny = -" +
              n(vertex * 48 % 8192) + ".000;\n}\n\n";
    }
    for (int i = 0; i < 4; ++i, ++line) {
      text += "linedef // " + n(line) + "\n{\nv1 = " + n(line) + ";\nv2 = " + n(line + 1) +
              ";\nsidefront = " + n(side + i) + ";\n" +
              (i % 2 ? "sideback = " + n(side + i + 1) + ";\ntwosided = true;\n"
                     : std::string("blocking = true;\n")) +
              "}\n\n";
    }
    for (int i = 0; i < 6; ++i, ++side) {
      text += "sidedef // " + n(side) + "\n{\nsector = " + n(sector) +
              ";\ntexturemiddle = \"STARTAN2\";\noffsetx = " + n(side % 64) + ";\n}\n\n";
    }
    text += "sector // " + n(sector) +
            "\n{\ntexturefloor = \"FLOOR4_8\";\ntextureceiling = \"CEIL3_5\";\n"
            "heightceiling = 128;\nlightlevel = 192;\ncomment = \"room; {of} \\\"things\\\"\";\n"
            "}\n\n";
    for (int i = 0; i < 2; ++i, ++thing) {
      text += "thing // " + n(thing) + "\n{\nx = " + n(thing * 32 % 4096) +
              ".000;\ny = " + n(thing * 8 % 4096) +
              ".000;\nangle = 90;\ntype = " + kTypes[thing % 6] +
              ";\nskill1 = true;\nskill2 = true;\nskill3 = true;\nskill4 = true;\n"
              "skill5 = true;\nsingle = true;\ncoop = true;\ndm = true;\n}\n\n";
    }
  }
  return text;
}

// Writes a WAD whose one map, MAP01, is UDMF: its marker, the TEXTMAP and
// ENDMAP.
inline void WriteTextmapWad(const std::string& path, const std::string& textmap) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + path);
  std::vector<unsigned char> header{'P', 'W', 'A', 'D'};
  Put32(header, 3);
  Put32(header, static_cast<std::uint32_t>(12 + textmap.size()));
  std::vector<unsigned char> directory;
  auto entry = [&](std::uint32_t at, std::uint32_t size, const char* name) {
    Put32(directory, at);
    Put32(directory, size);
    char padded[8] = {};
    for (int i = 0; i < 8 && name[i]; ++i) padded[i] = name[i];
    directory.insert(directory.end(), padded, padded + 8);
  };
  entry(12, 0, "MAP01");
  entry(12, static_cast<std::uint32_t>(textmap.size()), "TEXTMAP");
  entry(static_cast<std::uint32_t>(12 + textmap.size()), 0, "ENDMAP");
  std::fwrite(header.data(), 1, header.size(), out);
  std::fwrite(textmap.data(), 1, textmap.size(), out);
  std::fwrite(directory.data(), 1, directory.size(), out);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace morvane::bench
