// Measures reading a generated 20 MB TEXTMAP and writing every thing's type
// back, against a plain copy of the same text.
//
//   build/bench/textmap_benchmark [--benchmark_...]

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "udmf/textmap.h"

namespace morvane::bench {
namespace {

constexpr std::size_t kTextmapSize = 20 * 1024 * 1024;

// Blocks as map editors write them, in a real map's proportions: for each
// sector four vertices, four lines, six sides and two things.
std::string GenerateTextmap() {
  std::string text = "namespace = \"zdoom\";\n\n";
  const char* const kTypes[] = {"3004", "9", "2011", "0x7DA", "+3001", "2048"};
  std::size_t vertex = 0, line = 0, side = 0, thing = 0;
  for (std::size_t sector = 0; text.size() < kTextmapSize; ++sector) {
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

const std::string& Text() {
  static const std::string text = GenerateTextmap();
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

}  // namespace
}  // namespace morvane::bench

BENCHMARK_MAIN();
