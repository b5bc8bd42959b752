#pragma once

#include <cstdint>
#include <string_view>

#include "io/random_access_file.h"
#include "mods/patch_budget.h"
#include "wad/wad_directory.h"

namespace morvane {

// Reads every patch lump of a WAD (DEHACKED, MAPINFO, ZMAPINFO, DECORATE,
// ZSCRIPT) as part of `reading`, in directory order, each after the last, as
// engines load them. Each is named by its lump name, after the archive's
// entry that holds the WAD, if any (WadDirectory::where). An include names
// a lump by its name, in any letter case, and the last lump of that name is
// read, as engines look a lump up; a name longer than a lump's names nothing.
// A lump is read once for each way it is read in, however many entries name
// its offset and size: `space` tells this WAD's lumps from those of the other
// WADs the reading reads (PatchPiece). A lump over kMaxPatchSize is not read;
// neither is one that lies outside the file, as engines may read what they
// find there, and either makes the set unreadable; so do lumps past the
// reading's bound. The stop is asked before each lump and each include.
void ReadWadPatches(WadDirectory& directory, std::int64_t space, PatchBudget& reading);

}  // namespace morvane
