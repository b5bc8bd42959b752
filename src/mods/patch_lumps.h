#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mods/patch_budget.h"
#include "mods/redefined_types.h"

namespace morvane {

// The lumps of a file that can give a thing number another meaning.
enum class PatchLump {
  kDehacked,  // DEHACKED: a DeHackEd or BEX patch
  kMapinfo,   // MAPINFO or ZMAPINFO
  kDecorate,
  kZscript,
};

// The kind of lump named `name` (a lump's name, or an archive root entry's
// name without its extension), in any letter case; nullopt for any other.
std::optional<PatchLump> PatchLumpOfName(std::string_view name);

// How a lump of `kind` is read, for PatchBudget.
PatchWay WayOf(PatchLump kind);

// Reads one patch lump named `source` as part of `reading`, which has counted
// it. Its includes go through `resolve_include`: a DEHACKED lump's as GZDoom
// follows them (ReadDehackedLump), the ZDoom lumps' as theirs.
void ReadPatchLump(PatchLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, PatchBudget& reading);

// What the report says of `redefined`, a line at a time: each patch that
// redefines listed types, with them; each unreadable one, and that nothing is
// shuffled; then what the readers passed over. Lines of one kind past the
// first few are told as a count ("and 1,199,990 more like it"). Nothing for
// a set that redefines no listed type and passed nothing over.
void TellRedefinitions(const RedefinedTypes& redefined,
                       const std::function<void(const std::string&)>& tell);

}  // namespace morvane
