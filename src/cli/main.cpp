// morvane-cli: the command line front end, for scripted and repeatable runs.

#include <CLI/CLI.hpp>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/safe_copy.h"
#include "platform/wad_file.h"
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
              std::string(morvane::MapFormatName(map.format)).c_str(), map.things, map.changed);
  if (map.clipped()) {
    std::printf("  (lump reaches past the end of the file: %" PRId64 " of %" PRId64
                " records rewritten)",
                map.things, map.records);
  }
  if (map.rules.any()) {
    std::string notes;
    auto note = [&](std::int64_t count, const char* what) {
      if (count == 0) return;
      notes += (notes.empty() ? "" : "; ") + std::to_string(count) + " " + what;
    };
    note(map.rules.kept_bosses, "bosses kept for the exit");
    note(map.rules.narrowed, "drawn from Doom 1 types only");
    note(map.rules.kept_no_choice, "kept, no other Doom 1 type");
    std::printf("  (safe: %s)", notes.c_str());
  }
  std::printf("\n");
}

// Rewrites one file as the options say; throws WadError.
void RewriteOne(const std::string& name, const std::string& output, bool backup, bool force,
                const morvane::WalkOptions& options, morvane::RandomSource& random) {
  using morvane::OpenMode;
  std::string target = name;
  if (!output.empty()) {
    // The input is only read; the copy is what gets rewritten.
    auto input = morvane::OpenWadFile(name, OpenMode::kReadOnly);
    std::error_code ignored;
    if (std::filesystem::equivalent(input->Path(), output, ignored)) {
      throw morvane::WadError(morvane::WadError::Kind::kCopy, morvane::FullPath(output),
                              "It is the input file itself");
    }
    morvane::CopyToNewFile(*input, output, force);
    std::printf("copied %s to %s\n", input->Path().c_str(), morvane::FullPath(output).c_str());
    target = output;
  }
  auto file =
      morvane::OpenWadFile(target, options.dry_run ? OpenMode::kReadOnly : OpenMode::kReadWrite);
  if (backup) {
    // Taken under the file's lock, so it is exactly what the rewrite starts from.
    morvane::CopyToNewFile(*file, file->Path() + ".bak", force);
    std::printf("backed up %s to %s.bak\n", file->Path().c_str(), file->Path().c_str());
  }
  std::printf("%s\n", file->Path().c_str());
  const morvane::WalkSummary total = morvane::UpdateWadMaps(*file, options, random, PrintMap);
  std::printf("  total: %" PRId64 " maps, %" PRId64 " things, %" PRId64 " changed\n", total.maps,
              total.things, total.changed);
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
  app.add_option("--seed", seed,
                 "Seed the random source with N (0 to 4294967295); "
                 "without it the clock seeds and the seed is printed")
      ->type_name("N")
      ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{UINT32_MAX}));
  app.add_option("--only", only,
                 "Comma-separated categories to shuffle: monsters,armor,ammo,"
                 "powerups (default: all four)")
      ->type_name("LIST");
  bool safe = false, exact = false, backup = false, force = false;
  std::string output;
  auto* dry_run_flag =
      app.add_flag("--dry-run", dry_run, "Walk and report as usual, but write nothing");
  auto* exact_flag =
      app.add_flag("--exact", exact,
                   "Draw from the plain lists on every map: no boss, Doom 1 or other-game rules");
  app.add_flag("--safe", safe, "Accepted for older scripts; the playable rules are the default")
      ->excludes(exact_flag);
  auto* output_option =
      app.add_option("--output", output,
                     "Copy the one FILE to OUT and rewrite the copy; FILE is only read")
          ->type_name("OUT")
          ->excludes(dry_run_flag);
  app.add_flag("--backup", backup, "Copy each FILE to FILE.bak before rewriting it")
      ->excludes(dry_run_flag)
      ->excludes(output_option);
  app.add_flag("--force", force, "Let --output or --backup replace a file that exists");

  app.add_option("FILE", files, "WAD files to rewrite in place")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with status 0.
    return app.exit(error) == 0 ? 0 : 2;
  }

  auto usage_error = [](const char* text) {
    std::fprintf(stderr, "morvane-cli: %s\n", text);
    return 2;
  };
  if (!output.empty() && files.size() != 1) return usage_error("--output takes one FILE");
  if (force && output.empty() && !backup)
    return usage_error("--force goes with --output or --backup");

  morvane::WalkOptions options;
  options.dry_run = dry_run;
  options.exact = exact;
  if (const std::string error = ParseCategories(only, options.switches); !error.empty()) {
    std::fprintf(stderr, "morvane-cli: --only: %s\n", error.c_str());
    return 2;
  }

  morvane::RandomSource random(morvane::HighResolutionCounter);
  if (seed) {
    random.SeedFromCounter(*seed);
  } else {
    random.SeedRandom();
  }
  std::printf("seed %" PRIu32 "%s\n", random.RandomState,
              dry_run ? " (dry run: nothing written)" : "");

  int status = 0;
  for (const std::string& name : files) {
    try {
      RewriteOne(name, output, backup, force, options, random);
    } catch (const morvane::WadError& error) {
      std::fflush(stdout);
      std::fprintf(stderr, "morvane-cli: %s\n", error.what());
      if (error.kind() == morvane::WadError::Kind::kCopy && error.reason() == "It already exists") {
        std::fprintf(stderr, "morvane-cli: --force replaces it\n");
      }
      status = 1;
    }
  }
  return status;
}
