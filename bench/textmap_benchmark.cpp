// Measures reading a generated 20 MB TEXTMAP and writing every thing's type
// back, against a plain copy of the same text, and the rewrite of a WAD whose
// one map is that TEXTMAP, end to end through the walk.
//
//   build/bench/textmap_benchmark [--benchmark_...]
// The WAD goes to $MORVANE_BENCH_DIR (default: the system's temporary folder).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "generated_textmap.h"
#include "pipeline/wad_file_walk.h"
#include "platform/file_store.h"
#include "platform/wad_file.h"
#include "random/random_source.h"
#include "run/run.h"
#include "udmf/textmap.h"

namespace morvane::bench {
namespace {

constexpr std::size_t kTextmapSize = 20 * 1024 * 1024;

const std::string& Text() {
  static const std::string text = GenerateTextmap(kTextmapSize);
  return text;
}

void SetCounters(benchmark::State& state, std::size_t things) {
  state.SetBytesProcessed(static_cast<std::int64_t>(Text().size() * state.iterations()));
  state.counters["MB"] = static_cast<double>(Text().size()) / 1e6;
  state.counters["things"] = static_cast<double>(things);
}

// What a UDMF map's rewrite costs: parse, draw (a fixed type here), rewrite.
void BM_ParseAndRewrite(benchmark::State& state) {
  std::size_t things = 0;
  for (auto _ : state) {
    const Textmap map = ParseTextmap(Text());
    std::vector<TypeEdit> edits;
    edits.reserve(map.things.size());
    for (const TextmapThing& thing : map.things) {
      if (thing.has_type) edits.push_back({thing.value_offset, thing.value_length, 3001});
    }
    const std::string rewritten = RewriteTextmap(Text(), edits);
    benchmark::DoNotOptimize(rewritten.data());
    things = map.things.size();
  }
  SetCounters(state, things);
}
BENCHMARK(BM_ParseAndRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Parse(benchmark::State& state) {
  std::size_t things = 0;
  for (auto _ : state) {
    const Textmap map = ParseTextmap(Text());
    benchmark::DoNotOptimize(map.things.data());
    things = map.things.size();
  }
  SetCounters(state, things);
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: copying the text into a new string, as any rewrite must.
void BM_CopyText(benchmark::State& state) {
  for (auto _ : state) {
    const std::string copy = Text();
    benchmark::DoNotOptimize(copy.data());
  }
  SetCounters(state, 0);
}
BENCHMARK(BM_CopyText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk as the programs run it on a WAD whose one map is the TEXTMAP: read,
// judged and drawn; then, as types changed, the file built anew beside the
// original, flushed and renamed over it.
void BM_RewriteTextmapWad(benchmark::State& state) {
  const char* dir = std::getenv("MORVANE_BENCH_DIR");
  const std::string path =
      (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
       "morvane-bench-udmf.wad")
          .string();
  WriteTextmapWad(path, Text());
  RandomSource random;
  random.RandomState = 1;
  std::int64_t things = 0;
  for (auto _ : state) {
    auto file = OpenWadFile(path, OpenMode::kReadWrite);
    const auto store = MakeFileStore(file->Path(), /*replace_existing=*/true);
    Run run(file->Path(), random, {});
    run.UseStore(*store);
    WalkResult result = WalkWadFile(*file, run);
    if (!result.replacement) std::abort();  // every run changes types
    std::unique_ptr<RandomAccessFile> held = std::move(file);
    result.replacement->Commit(held);
    things = result.summary.things;
  }
  std::filesystem::remove(path);
  SetCounters(state, static_cast<std::size_t>(things));
}
BENCHMARK(BM_RewriteTextmapWad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace morvane::bench

BENCHMARK_MAIN();
