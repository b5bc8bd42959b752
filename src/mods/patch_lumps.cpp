/*
 * Routes a patch lump from its name to the reader for it, and words the resulting set for the
 * report. PatchLumpOfName picks the kind, WayOf gives the form PatchBudget counts it under, and
 * ReadPatchLump runs the reader on the shared reading. TellRedefinitions passes the set's lines to
 * a callback.
 */
#include "mods/patch_lumps.h"

#include <vector>

#include "mods/dehacked.h"
#include "mods/zdoom_lumps.h"
#include "text/ascii_words.h"

namespace morvane {

std::optional<PatchLump> PatchLumpOfName(std::string_view name) {
  if (SameWord(name, "DEHACKED")) return PatchLump::kDehacked;
  const std::optional<ZdoomLump> zdoom = ZdoomLumpOfName(name);
  if (!zdoom) return std::nullopt;
  if (*zdoom == ZdoomLump::kMapinfo) return PatchLump::kMapinfo;
  // Whatever is neither MAPINFO nor DECORATE counts as ZSCRIPT here, so a new ZdoomLump value
  // needs its own test.
  return *zdoom == ZdoomLump::kDecorate ? PatchLump::kDecorate : PatchLump::kZscript;
}

PatchWay WayOf(PatchLump kind) {
  switch (kind) {
    case PatchLump::kDehacked:
      return PatchWay::kDehacked;
    case PatchLump::kMapinfo:
      return PatchWay::kMapinfo;
    case PatchLump::kDecorate:
      return PatchWay::kDecorate;
    case PatchLump::kZscript:
      return PatchWay::kZscript;
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return PatchWay::kDehacked;
}

void ReadPatchLump(PatchLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, PatchBudget& reading) {
  switch (kind) {
    case PatchLump::kDehacked:
      return ReadDehackedLump(text, source, reading, resolve_include);
    case PatchLump::kMapinfo:
      return ReadZdoomLump(ZdoomLump::kMapinfo, text, source, resolve_include, reading);
    case PatchLump::kDecorate:
      return ReadZdoomLump(ZdoomLump::kDecorate, text, source, resolve_include, reading);
    case PatchLump::kZscript:
      return ReadZdoomLump(ZdoomLump::kZscript, text, source, resolve_include, reading);
  }
}

void TellRedefinitions(const RedefinedTypes& redefined,
                       const std::function<void(const std::string&)>& tell) {
  for (const std::string& line : RedefinedBySource(redefined)) {
    tell("redefined by " + line + "; kept, and drawn by nothing");
  }
  for (const CountedLines::Line& reason : redefined.unreadable_lines().lines()) {
    tell(reason.text + "; every listed type counts as redefined, so nothing is shuffled");
    // The count follows straight after the last line kept of its kind, so it reads as belonging to
    // that line.
    if (reason.more > 0) tell(MoreLikeIt(reason.more));
  }
  for (const std::string& note : redefined.notes()) tell(note);
}

}  // namespace morvane
