#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "container/entry_container.h"
#include "container/lone_file.h"
#include "io/file_error.h"
#include "mods/patch_budget.h"
#include "mods/patch_lumps.h"
#include "mods/redefined_types.h"

namespace morvane {

// Runs `read`, the reading of the patch `what` within `budget`; where memory
// runs out in it, a FileError (kOutOfMemory) that names the patch and the
// file.
template <typename Read>
void ReadPatch(const PatchBudget& budget, std::string_view what, Read&& read) {
  try {
    read();
  } catch (const std::bad_alloc&) {
    throw FileError(FileError::Kind::kOutOfMemory, budget.file(), "the patch " + NameInLine(what));
  }
}

// One reading of a file's patches into its set, through its containers: the
// patch lumps of a WAD (DEHACKED, MAPINFO, ZMAPINFO, DECORATE, ZSCRIPT) in
// directory order, each after the last, as engines load them; an archive's
// root entries named so, as its walk meets them; a patch file given beside
// the maps. Each is named as its container names it, and its includes go
// where the container says (ResolveIncludes). All of it is one PatchBudget:
// each piece of bytes is read once for each way it is read in, within one
// bound for the file. A patch over kMaxPatchSize is not read; neither is one
// that lies outside the file, as engines may read what they find there, nor
// one that cannot be taken out: any of them makes the set unreadable, and so
// do patches past the bound.
class PatchReading {
 public:
  // `file` names the file in the line that says the patches went past their
  // bound, and in the error that says memory ran out; `stop` may be empty.
  PatchReading(RedefinedTypes& redefined, std::string file, StopCheck stop = {})
      : budget_(redefined, std::move(file), std::move(stop)) {}

  bool spent() const { return budget_.spent(); }

  // Every patch lump of `container`, in its order; an empty lump is none. The
  // stop is asked before each. The lumps are told apart from those of every
  // other container this reading reads.
  void ReadPatchLumps(EntryContainer& container);
  // Entry `entry` of the file the reading is of, a patch of `kind` (an
  // archive's root entry).
  void ReadPatchLump(EntryContainer& container, std::size_t entry, PatchLump kind);
  // A DeHackEd patch file given beside the maps, whose INCLUDE lines name
  // other files that `file` opens.
  void ReadPatchFile(LoneFile& file);

 private:
  void Read(EntryContainer& container, std::size_t entry, PatchLump kind, std::int64_t space);

  PatchBudget budget_;
  std::int64_t next_space_ = 1;  // 0 is the file's own
};

}  // namespace morvane
