#pragma once

#include <functional>
#include <optional>
#include <string>

#include "container/entry_container.h"
#include "mods/umapinfo.h"

namespace morvane {

// Where a note on a file goes: the entry it is about ("" for the file
// itself), and its text.
using NoteSink = std::function<void(const std::string& entry, const std::string& note)>;

// The one UMAPINFO loader: the last entry named UMAPINFO (in a WAD exactly
// so, in an archive a root entry of that stem in any case), parsed, with
// each warning told. Where it is over kMaxUmapinfoSize, lies outside the
// file, cannot be taken out or does not parse, that is told and there is
// none, so the default boss rules apply. nullopt also for a file with none.
std::optional<Umapinfo> LoadUmapinfo(EntryContainer& container, const NoteSink& note);

}  // namespace morvane
