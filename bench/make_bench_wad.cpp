// Writes the benchmark's WAD to a path, to measure the programs on it:
//   make_bench_wad OUT [MAPS [THINGS [FILLER_MB]]]
//   make_bench_wad --textmap OUT [MB]
// FILLER_MB adds a lump of that many MiB that no map owns, for copies.
// --textmap writes a WAD whose one map is a UDMF TEXTMAP of MB MiB (20).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "generated_textmap.h"
#include "generated_wad.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--textmap") == 0) {
    const long long mb = argc > 3 ? std::atoll(argv[3]) : 20;
    morvane::bench::WriteTextmapWad(
        argv[2], morvane::bench::GenerateTextmap(static_cast<std::size_t>(mb) << 20));
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_bench_wad OUT [MAPS [THINGS [FILLER_MB]]]\n       make_bench_wad "
                 "--textmap OUT [MB]\n");
    return 2;
  }
  const int maps = argc > 2 ? std::atoi(argv[2]) : 64;
  const int things = argc > 3 ? std::atoi(argv[3]) : 50000;
  const long long filler_mb = argc > 4 ? std::atoll(argv[4]) : 0;
  morvane::bench::WriteGeneratedWad(argv[1], maps, things, filler_mb << 20);
  return 0;
}
