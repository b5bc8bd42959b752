// morvane-cli: the command line front end, for scripted and repeatable runs.

#include <CLI/CLI.hpp>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_file.h"
#include "random/random_source.h"
#include "wad/wad_error.h"
#include "wad/wad_map_update.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0"
#endif

namespace {

using morvane::CategorySwitches;

// Turns "monsters,ammo" into switches; returns an error text or "".
std::string ParseCategories(const std::string& list, CategorySwitches& switches) {
  switches = CategorySwitches::None();
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    if (name == "monsters") {
      switches.m = true;
    } else if (name == "armor") {
      switches.ar = true;
    } else if (name == "ammo") {
      switches.am = true;
    } else if (name == "powerups") {
      switches.p = true;
    } else {
      return "unknown category \"" + name + "\"; use monsters, armor, ammo, powerups";
    }
    start = comma + 1;
  }
  return "";
}

void PrintMap(const morvane::MapResult& map) {
  std::printf("  %-8s  %-5s  things %7" PRId64 "  changed %7" PRId64, map.marker.c_str(),
              std::string(morvane::FormatName(map.format)).c_str(), map.things, map.changed);
  if (map.clipped()) {
    std::printf("  (lump reaches past the end of the file: %" PRId64 " of %" PRId64
                " records rewritten)",
                map.things, map.records);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Shuffles the monsters and items of every map of Doom WAD files, in place: each thing of a "
      "chosen category gets a type drawn at random from a list of like types.",
      "morvane-cli"};
  app.set_version_flag("--version", std::string("morvane-cli ") + MORVANE_VERSION);

  std::optional<std::uint32_t> seed;
  std::string only = "monsters,armor,ammo,powerups";
  bool dry_run = false;
  std::vector<std::string> files;
  app.add_option("--seed", seed, "Seed the random source with N (0 to 4294967295); "
                                 "without it the clock seeds and the seed is printed")
      ->type_name("N")
      ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{UINT32_MAX}));
  app.add_option("--only", only, "Comma-separated categories to shuffle: monsters,armor,ammo,"
                                 "powerups (default: all four)")
      ->type_name("LIST");
  app.add_flag("--dry-run", dry_run, "Walk and report as usual, but write nothing");
  app.add_option("FILE", files, "WAD files to rewrite in place")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with status 0.
    return app.exit(error) == 0 ? 0 : 2;
  }

  morvane::WalkOptions options;
  options.dry_run = dry_run;
  if (const std::string error = ParseCategories(only, options.switches); !error.empty()) {
    std::fprintf(stderr, "morvane-cli: --only: %s\n", error.c_str());
    return 2;
  }

  morvane::RandomSource random;
  if (seed) {
    random.SeedFromCounter(*seed);
  } else {
    random.SeedRandom();
  }
  std::printf("seed %" PRIu32 "%s\n", random.RandomState, dry_run ? " (dry run: nothing written)" : "");

  int status = 0;
  for (const std::string& name : files) {
    try {
      auto file = morvane::OpenWadFile(
          name, dry_run ? morvane::OpenMode::kReadOnly : morvane::OpenMode::kReadWrite);
      std::printf("%s\n", file->Path().c_str());
      const morvane::WalkSummary total =
          morvane::UpdateWadMaps(*file, options, random, PrintMap);
      std::printf("  total: %" PRId64 " maps, %" PRId64 " things, %" PRId64 " changed\n",
                  total.maps, total.things, total.changed);
    } catch (const morvane::WadError& error) {
      std::fflush(stdout);
      std::fprintf(stderr, "morvane-cli: %s\n", error.what());
      status = 1;
    }
  }
  return status;
}
