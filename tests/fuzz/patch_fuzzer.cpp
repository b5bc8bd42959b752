// Runs the patch readers on arbitrary text, with includes and a stop. The
// first byte picks the kind of the first text (a DEHACKED, MAPINFO, DECORATE
// or ZSCRIPT lump, a DEHACKED file, which includes, or a ZSCRIPT that is read
// as a MAPINFO too, in either order), the second at which ask the stop comes
// (0: never); the rest is split at "\n%%\n" into that text and the
// files its includes read: an include of any name reads the file the name
// hashes to, each at a place of its own, so that cycles, repeated includes,
// the limits and the bound are all reached. After every run: the reading
// ended, or the stop ended it; the report's lines are a few of each kind,
// none longer than a few names; an unreadable set holds every listed type;
// and the same input gives the same set.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mods/dehacked.h"
#include "mods/patch_budget.h"
#include "mods/patch_lumps.h"
#include "mods/redefined_types.h"

namespace {

struct Stopped {};

struct Outcome {
  bool stopped = false;
  std::vector<std::string> lines;
  std::vector<morvane::ThingType> types;
};

// The DEHACKED file among the kinds: a patch given beside the maps.
constexpr int kDehackedFile = 4;
// The first text read as a ZSCRIPT and as a MAPINFO, in the one order or
// the other, so that what the two tell of event handlers meets.
constexpr int kZscriptThenMapinfo = 5;
constexpr int kMapinfoThenZscript = 6;
constexpr int kKinds = 7;

Outcome Read(int kind, int stop_at, const std::vector<std::string_view>& texts) {
  morvane::RedefinedTypes redefined;
  int asks = 0;
  morvane::PatchBudget reading(redefined, "fuzz.wad", [&] {
    if (++asks == stop_at) throw Stopped();
  });
  const morvane::IncludeResolver resolve =
      [&](std::string_view name) -> std::optional<morvane::IncludedPiece> {
    if (texts.size() < 2) return std::nullopt;
    const std::size_t file = 1 + std::hash<std::string_view>()(name) % (texts.size() - 1);
    const std::string_view text = texts[file];
    return morvane::IncludedPiece{morvane::PatchPiece{0, static_cast<std::int64_t>(file),
                                                      static_cast<std::int64_t>(text.size())},
                                  static_cast<std::int64_t>(text.size()),
                                  [text] { return std::optional<std::string>(text); },
                                  {}};
  };
  Outcome outcome;
  try {
    const auto size = static_cast<std::int64_t>(texts[0].size());
    if (kind == kZscriptThenMapinfo || kind == kMapinfoThenZscript) {
      const bool zscript_first = kind == kZscriptThenMapinfo;
      for (const morvane::PatchLump lump :
           {zscript_first ? morvane::PatchLump::kZscript : morvane::PatchLump::kMapinfo,
            zscript_first ? morvane::PatchLump::kMapinfo : morvane::PatchLump::kZscript}) {
        if (reading.Take(morvane::PatchPiece{0, 0, size}, morvane::WayOf(lump), size))
          morvane::ReadPatchLump(lump, texts[0], "ROOT", resolve, reading);
      }
    } else {
      const auto lump = static_cast<morvane::PatchLump>(kind == kDehackedFile ? 0 : kind);
      if (reading.Take(morvane::PatchPiece{0, 0, size}, morvane::WayOf(lump), size)) {
        if (kind == kDehackedFile) {
          morvane::ReadDehacked(texts[0], "ROOT", reading, resolve);
        } else {
          morvane::ReadPatchLump(lump, texts[0], "ROOT", resolve, reading);
        }
      }
    }
  } catch (const Stopped&) {
    outcome.stopped = true;
  }
  morvane::TellRedefinitions(redefined,
                             [&](const std::string& line) { outcome.lines.push_back(line); });
  for (const morvane::Redefinition& r : redefined.redefinitions()) outcome.types.push_back(r.type);
  // Every listed type counts once the set is unreadable.
  if (redefined.unreadable()) {
    for (std::uint32_t type = 0; type < 65536; ++type) {
      const auto t = static_cast<morvane::ThingType>(type);
      if (morvane::IsListedType(t) && !redefined.Contains(t)) std::abort();
    }
  }
  // A few lines of each kind, with a count: the readers have a dozen kinds.
  for (const morvane::CountedLines* lines :
       {&redefined.note_lines(), &redefined.unreadable_lines()}) {
    if (lines->lines().size() > 16 * morvane::CountedLines::kKeptOfAKind) std::abort();
  }
  // One per patch for the types it redefines, of which there are few.
  if (outcome.lines.size() > 400) std::abort();
  for (const std::string& line : outcome.lines) {
    // Two names and the words around them, but a line of listed types.
    if (line.size() > 4 * morvane::kMaxNameInLine + 200 && !line.starts_with("redefined by "))
      std::abort();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int kind = data[0] % kKinds;
  const int stop_at = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<std::string_view> texts;
  for (std::size_t start = 0;;) {
    const std::size_t end = rest.find("\n%%\n", start);
    texts.push_back(rest.substr(start, end == std::string_view::npos ? rest.npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 4;
  }
  const Outcome first = Read(kind, stop_at, texts);
  const Outcome again = Read(kind, stop_at, texts);
  if (first.stopped != again.stopped || first.lines != again.lines || first.types != again.types)
    std::abort();
  return 0;
}
