// Writes the benchmark's WAD to a path, to measure the programs on it:
//   make_bench_wad OUT [MAPS [THINGS [FILLER_MB]]]
// FILLER_MB adds a lump of that many MiB that no map owns, for copies.

#include <cstdio>
#include <cstdlib>

#include "generated_wad.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_bench_wad OUT [MAPS [THINGS [FILLER_MB]]]\n");
    return 2;
  }
  const int maps = argc > 2 ? std::atoi(argv[2]) : 64;
  const int things = argc > 3 ? std::atoi(argv[3]) : 50000;
  const long long filler_mb = argc > 4 ? std::atoll(argv[4]) : 0;
  morvane::bench::WriteGeneratedWad(argv[1], maps, things, filler_mb << 20);
  return 0;
}
