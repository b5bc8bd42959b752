#pragma once

// The options of morvane-cli, as the parser reads them and as --help and the
// manual page tell of them: one table, so that the three cannot drift apart.
// --help lays it out (cli/help.cpp); make_cli_page writes the page's
// SYNOPSIS, OPTIONS and EXIT STATUS from it at build time.
//
// In the texts, a word that names an option ("--force") is set in bold on
// the page, and a word in capitals that stands for what the user gives
// (FILE, OUT, and each option's value) in italics.

#include <cstddef>
#include <string_view>

#include "things/categories.h"

namespace morvane::cli {

enum class OptionId {
  kSeed,
  kOnly,
  kDryRun,
  kExact,
  kGame,
  kSafe,
  kOutput,
  kPwad,
  kBackup,
  kForce,
  kDehacked,
  kQuiet,
  kLog,
  kJson,
  kHelp,
  kVersion,
  kCount
};

struct OptionInfo {
  OptionId id;
  std::string_view name;
  std::string_view alias = {};  // a short form, or none
  // What it takes: a word in capitals for what the user gives ("N"), or the
  // one word it takes ("doom"); none for an option that takes no value.
  std::string_view value = {};
  bool repeatable = false;  // each value counts, in the order given
  std::string_view help = {};

  constexpr bool takes_value() const { return !value.empty(); }
};

// --only's text, with the categories' words from their table.
inline constexpr auto kOnlyHelpText = [] {
  constexpr std::string_view head =
      "Shuffle only the categories in LIST, a comma-separated subset of ";
  constexpr std::string_view tail = " (default: all four).";
  JoinedNames<160> text;
  for (const char c : head) text.text[text.size++] = c;
  const auto names = CategoryNamesJoined(',');
  for (const char c : names.view()) text.text[text.size++] = c;
  for (const char c : tail) text.text[text.size++] = c;
  return text;
}();

inline constexpr OptionInfo kOptions[] = {
    {.id = OptionId::kSeed,
     .name = "--seed",
     .value = "N",
     .help = "Seed the random source with N, a decimal number from 0 to 4294967295 (leading "
             "zeros change nothing), as a clock reading of N would; without it the clock seeds. "
             "The seed used is printed first, so that the run can be repeated; one seed serves "
             "all the files, in the order given."},
    {.id = OptionId::kOnly, .name = "--only", .value = "LIST", .help = kOnlyHelpText.view()},
    {.id = OptionId::kDryRun,
     .name = "--dry-run",
     .alias = "-n",
     .help = "Walk each file and report as usual, with the file opened read-only: nothing is "
             "written."},
    {.id = OptionId::kExact,
     .name = "--exact",
     .help = "Draw from the plain lists on every map: no boss, Doom 1 or patch rule applies, and "
             "no map is judged another game's by its things. A UDMF map whose namespace is "
             "heretic, hexen or strife still stays alone."},
    {.id = OptionId::kGame,
     .name = "--game",
     .value = "doom",
     .help = "Take every map for Doom's, also those whose things look like another game's; the "
             "boss and Doom 1 rules still apply. A UDMF map whose namespace is heretic, hexen or "
             "strife still stays alone."},
    {.id = OptionId::kSafe,
     .name = "--safe",
     .help = "Accepted for older scripts, and changes nothing: its playable rules are the "
             "default."},
    {.id = OptionId::kOutput,
     .name = "--output",
     .alias = "-o",
     .value = "OUT",
     .help = "With one FILE, write the shuffled file as OUT: it is made beside OUT under a "
             "hidden name and takes OUT's name only when whole. FILE is only read."},
    {.id = OptionId::kPwad,
     .name = "--pwad",
     .value = "OUT",
     .help = "With one FILE, write a new PWAD OUT that holds only the maps the run changes, each "
             "whole, and a text lump MORVANE that records the run (version, seed, categories, "
             "rules, patches, and FILE's name and SHA-256). FILE is only read, and OUT is made as "
             "with --output. An engine loads it over FILE: -file OUT, and with a mod, "
             "-file mod.wad OUT. Where no map changes, no PWAD is written."},
    {.id = OptionId::kBackup,
     .name = "--backup",
     .help = "Copy each FILE to FILE.bak before rewriting it; if the copy fails, FILE is not "
             "touched."},
    {.id = OptionId::kForce,
     .name = "--force",
     .help = "Let --output, --pwad, --backup or --log replace a file that exists."},
    {.id = OptionId::kDehacked,
     .name = "--dehacked",
     .value = "PATCH",
     .repeatable = true,
     .help = "A DeHackEd or BEX patch (.deh, .bex) given to the engine beside the files, as with "
             "its -deh: what it redefines is kept in every FILE, as what the files' own patches "
             "redefine. May be given more than once. A PATCH that cannot be opened is a usage "
             "error; one that is not text, or is over 16 MiB, may redefine anything, so nothing "
             "is shuffled."},
    {.id = OptionId::kQuiet,
     .name = "--quiet",
     .alias = "-q",
     .help = "Print nothing when the run succeeds: no seed, no map lines, no totals. Errors "
             "still go to standard error, and the exit status is the same."},
    {.id = OptionId::kLog,
     .name = "--log",
     .value = "LOG",
     .help = "With one FILE, write a spoiler log to LOG: a CSV file (RFC 4180) with the header "
             "entry,map,thing,x,y,category,from,to,rule and a row for each thing of a chosen "
             "category that a list takes, in every map walked: its archive entry, its map, its "
             "index in the map from 0, its place, its type before and after, and the rule that "
             "kept it (boss, doom 1, redefined, too few left), or none where it was drawn. LOG is "
             "made beside its name under a hidden one and takes it only when the run has "
             "succeeded; an existing LOG needs --force. With LOG - the log goes to standard "
             "output, and the report to standard error. The log changes no draw."},
    {.id = OptionId::kJson,
     .name = "--json",
     .help = "Print the report as one JSON document on standard output, in place of the text. "
             "Errors still go to standard error, and the exit status is the same."},
    {.id = OptionId::kHelp, .name = "--help", .alias = "-h", .help = "Print this help and exit."},
    {.id = OptionId::kVersion,
     .name = "--version",
     .help = "Print the version, the copyright and the licence, and exit."},
};

constexpr bool ListedInIdOrder() {
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    if (static_cast<std::size_t>(kOptions[i].id) != i) return false;
  }
  return std::size(kOptions) == static_cast<std::size_t>(OptionId::kCount);
}
static_assert(ListedInIdOrder(), "kOptions is indexed by OptionId");

// The forms of the command, each after the program's name.
inline constexpr std::string_view kUsage[] = {
    "[SHUFFLE] [--dry-run] FILE...",
    "[SHUFFLE] --backup [--force] FILE...",
    "[SHUFFLE] --output OUT [--force] FILE",
    "[SHUFFLE] --pwad OUT [--force] FILE",
    "[SHUFFLE] [--dry-run] [--json] [--log LOG [--force]] FILE",
};
// What SHUFFLE stands for in them.
inline constexpr std::string_view kShuffle =
    "[--seed N] [--only LIST] [--exact | --game doom] [--dehacked PATCH]...";

// The help's paragraphs between the usage and the options. The page has a
// longer description of its own.
inline constexpr std::string_view kAbout[] = {
    "Shuffles the monsters and items of every map of Doom WAD files and PK3/ZIP archives: each "
    "thing of a chosen category gets a type drawn at random from a list of like types. By "
    "default the maps stay playable: boss maps keep the monsters their exits wait for (or those "
    "UMAPINFO names), Doom 1 maps get only Doom 1 types, maps of Heretic, Hexen or Strife are "
    "left alone, and the things that the file's patches (DEHACKED, DECORATE, ZSCRIPT, MAPINFO "
    "DoomEdNums) or those given with --dehacked redefine are the mod's own: they are kept, and "
    "no draw gives them.",
    "FILE is a WAD file or a PK3/ZIP archive (.pk3, .ipk3, .pkz, .zip), told apart by its "
    "content: each is rewritten in place, or into OUT with --output, and a line for each map "
    "says what was done to it.",
};

struct ExitStatus {
  std::string_view code;
  std::string_view meaning;
};

inline constexpr ExitStatus kExitStatuses[] = {
    {"0", "Every file was done, also one in which nothing changed."},
    {"1",
     "A file failed, or held maps not one of which could be read (the others are still done), "
     "or the report could not be written to standard output."},
    {"2", "A usage error; nothing was written."},
    {"130", "Stopped by SIGINT (Ctrl+C)."},
    {"141",
     "Standard output closed before the report was done (a pipe whose reader quit): the run "
     "stopped there as at an interrupt, and said nothing of it."},
    {"143", "Stopped by SIGTERM."},
};

}  // namespace morvane::cli
