// Measures the rewrite of a large WAD against the floor (floor.c: the least a
// rewrite in place must do), and against a walk that makes one system call
// per field.
//
//   build/bench/rewrite_benchmark [--benchmark_...]
// The file goes to $MORVANE_BENCH_DIR (default: the system's temporary folder).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "floor.h"
#include "generated_wad.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "platform/wad_file.h"
#include "random/random_source.h"
#include "rules/change_thing.h"
#include "wad/opened_wad.h"

namespace morvane::bench {
namespace {

constexpr int kMaps = 64;
constexpr int kThings = 50000;

struct Fixture {
  Fixture() {
    const char* dir = std::getenv("MORVANE_BENCH_DIR");
    path = (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
            "morvane-bench.wad")
               .string();
    places = WriteGeneratedWad(path, kMaps, kThings);
  }
  ~Fixture() { std::filesystem::remove(path); }
  std::string path;
  std::vector<LumpPlace> places;
};

Fixture& File() {
  static Fixture fixture;
  return fixture;
}

void SetCounters(benchmark::State& state) {
  const double bytes = double{kMaps} * kThings * 10;
  state.SetBytesProcessed(
      static_cast<std::int64_t>(bytes * static_cast<double>(state.iterations())));
  state.counters["things"] = double{kMaps} * kThings;
}

// The rewrite as the programs run it, through the POSIX file, flush included.
void BM_Rewrite(benchmark::State& state) {
  RandomSource random;
  random.RandomState = 1;
  for (auto _ : state) {
    auto file = OpenWadFile(File().path, OpenMode::kReadWrite);
    benchmark::DoNotOptimize(UpdateWadMaps(*file, {}, random));
  }
  SetCounters(state);
}
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor (floor.c): the directory read once, every THINGS lump scanned
// for its types and written back in 64 KiB blocks, then fdatasync.
void BM_Floor(benchmark::State& state) {
  for (auto _ : state) {
    if (RewriteFloor(File().path.c_str()) != std::int64_t{kMaps} * kThings) std::abort();
  }
  SetCounters(state);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A walk that moves, reads and writes each field with its own system call.
void BM_FieldByFieldWalk(benchmark::State& state) {
  RandomSource random;
  random.RandomState = 1;
  const CategorySwitches all;
  for (auto _ : state) {
    const int fd = ::open(File().path.c_str(), O_RDWR);
    for (const LumpPlace& lump : File().places) {
      ::lseek(fd, lump.offset, SEEK_SET);
      for (std::int64_t r = 0; r < lump.size / 10; ++r) {
        std::uint16_t type;
        ::lseek(fd, 6, SEEK_CUR);
        if (::read(fd, &type, 2) != 2) std::abort();
        type = ChangeThing(type, all, random);
        ::lseek(fd, -2, SEEK_CUR);
        if (::write(fd, &type, 2) != 2) std::abort();
        ::lseek(fd, 2, SEEK_CUR);
      }
    }
    ::fdatasync(fd);
    ::close(fd);
  }
  SetCounters(state);
}
BENCHMARK(BM_FieldByFieldWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The walk's own work with no file system at all.
void BM_RewriteInMemory(benchmark::State& state) {
  std::vector<std::byte> bytes(std::filesystem::file_size(File().path));
  {
    auto file = OpenWadFile(File().path, OpenMode::kReadOnly);
    file->ReadAt(0, bytes);
  }
  MemoryFile file(std::move(bytes));
  RandomSource random;
  random.RandomState = 1;
  for (auto _ : state) benchmark::DoNotOptimize(UpdateWadMaps(file, {}, random));
  SetCounters(state);
}
BENCHMARK(BM_RewriteInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file of `lumps` directory entries, laid out by `shape`: maps as editors
// write them (a marker, THINGS and nine lumps of their own, each lump its own
// bytes), THINGS lumps that each overlap the next, or maps that all name one
// THINGS lump.
enum class DirectoryShape { kMaps, kOverlapping, kShared };

std::vector<std::byte> DirectoryOf(std::int64_t lumps, DirectoryShape shape) {
  std::vector<unsigned char> bytes = {'P', 'W', 'A', 'D', 0, 0, 0, 0, 0, 0, 0, 0};
  const char* const map_lumps[] = {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",    "SSECTORS",
                                   "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};
  std::vector<unsigned char> directory;
  auto entry = [&](std::int64_t size, const char* name, std::int64_t offset = -1) {
    if (offset < 0) {
      offset = static_cast<std::int64_t>(bytes.size());
      bytes.resize(bytes.size() + static_cast<std::size_t>(size), 0x11);
    }
    Put32(directory, static_cast<std::uint32_t>(offset));
    Put32(directory, static_cast<std::uint32_t>(size));
    char padded[8] = {};
    for (int i = 0; i < 8 && name[i]; ++i) padded[i] = name[i];
    directory.insert(directory.end(), padded, padded + 8);
  };
  if (shape != DirectoryShape::kMaps) bytes.resize(12 + 4096, 0x11);
  for (std::int64_t i = 0; i < lumps; ++i) {
    switch (shape) {
      case DirectoryShape::kMaps:
        if (i % 11 == 0) {
          entry(0, "MAP01");
        } else {
          entry(i % 11 == 1 ? 40 : 4, i % 11 == 1 ? "THINGS" : map_lumps[i % 11 - 2]);
        }
        break;
      case DirectoryShape::kOverlapping:
        entry(100, "THINGS", 12 + i % 3900);
        break;
      case DirectoryShape::kShared:
        entry(i % 2 ? 100 : 0, i % 2 ? "THINGS" : "MAP01", 12);
        break;
    }
  }
  const auto at = static_cast<std::uint32_t>(bytes.size());
  const auto count = static_cast<std::uint32_t>(lumps);
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  for (int i = 0; i < 4; ++i) {
    bytes[4 + i] = static_cast<unsigned char>(count >> (8 * i));
    bytes[8 + i] = static_cast<unsigned char>(at >> (8 * i));
  }
  const auto* begin = reinterpret_cast<const std::byte*>(bytes.data());
  return {begin, begin + bytes.size()};
}

// The directory read, and every THINGS lump checked against every other
// lump: what a file of many lumps costs before its first map is walked.
void BM_DirectoryChecks(benchmark::State& state) {
  MemoryFile file(DirectoryOf(state.range(0), static_cast<DirectoryShape>(state.range(1))));
  for (auto _ : state) {
    OpenedWad wad(file);
    benchmark::DoNotOptimize(wad.maps.maps_in_file());
  }
  state.SetItemsProcessed(state.range(0) * static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DirectoryChecks)
    ->ArgsProduct({{25000, 100000, 400000}, {0, 1, 2}})
    ->ArgNames({"lumps", "shape"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane::bench

BENCHMARK_MAIN();
