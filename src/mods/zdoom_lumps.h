#pragma once

#include <optional>
#include <string_view>

#include "mods/patch_budget.h"
#include "mods/redefined_types.h"

namespace morvane {

// The ZDoom family's lumps that can give a thing number another meaning.
enum class ZdoomLump {
  kMapinfo,   // MAPINFO or ZMAPINFO: DoomEdNums blocks
  kDecorate,  // DECORATE: actor definitions
  kZscript,   // ZSCRIPT: class definitions
};

// The kind of lump named `name` (a lump's name, or an archive entry's without
// its extension), in any letter case; nullopt for any other name.
std::optional<ZdoomLump> ZdoomLumpOfName(std::string_view name);

// Reads one such lump named `source` and adds to `redefined` the types it
// redefines, as GZDoom reads them (sc_man.cpp, g_doomedmap.cpp,
// thingdef_parse.cpp, zcc_parser.cpp):
// - MAPINFO `DoomEdNums { N = Class [, special, args...] ... }`: N, unless
//   Class (quoted or not) is N's own stock class and nothing follows it (a
//   special, arguments, noskillflags); `None` and `$Player1Start` count;
// - DECORATE `actor NAME [: PARENT] [replaces OTHER] [N]`: OTHER's editor
//   number where OTHER is a stock Doom class, and N where given;
// - ZSCRIPT `class NAME [: PARENT] replaces OTHER`: OTHER's editor number
//   where OTHER is a stock Doom class.
// They also tell the set what they find of ZScript's event handlers
// (EventHandlerFacts): ZSCRIPT the classes' parents and mixins and the
// CheckReplacement they define, MAPINFO the handlers it registers. A
// registered one with a CheckReplacement makes the set unreadable.
// Numbers are read with base 0, whole tokens only (0xBB9 and 05671 are
// 3001); a name is any token (2Imp). Stock classes are DoomActorClasses(),
// matched in any letter case, as are the keywords. Comments (`//`, `/* */`,
// and in MAPINFO `;` up to the lump's first brace, where GZDoom's scanner
// enters C mode) and strings are passed over, and so is everything inside
// braces but a DoomEdNums block's entries. Includes (`#include "file"` in
// DECORATE and ZSCRIPT, `include file` in MAPINFO) are followed through
// `resolve_include` nested within kMaxIncludeDepth, each read as a lump of
// the same kind; a ZSCRIPT include that starts "./" or "../" names a file
// from the including text's folder (ResolveIncludePath of GZDoom's
// zcc_parser.cpp). A text over kMaxPatchSize or with a NUL byte makes
// the set unreadable. The text is part of `reading`, which the caller has
// counted it into (PatchBudget::Take).
void ReadZdoomLump(ZdoomLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, PatchBudget& reading);

// The same as a reading of its own, of `text` alone and what it includes.
void ReadZdoomLump(ZdoomLump kind, std::string_view text, std::string_view source,
                   const IncludeResolver& resolve_include, RedefinedTypes& redefined);

// How such a lump's text is read, for PatchBudget.
PatchWay WayOf(ZdoomLump kind);

}  // namespace morvane
