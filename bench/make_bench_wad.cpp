// Writes the benchmark's WAD to a path, to measure the programs on it:
//   make_bench_wad OUT [MAPS [THINGS]]

#include <cstdio>
#include <cstdlib>

#include "generated_wad.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_bench_wad OUT [MAPS [THINGS]]\n");
    return 2;
  }
  const int maps = argc > 2 ? std::atoi(argv[2]) : 64;
  const int things = argc > 3 ? std::atoi(argv[3]) : 50000;
  morvane::bench::WriteGeneratedWad(argv[1], maps, things);
  return 0;
}
