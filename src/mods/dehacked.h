#pragma once

#include <string_view>

#include "mods/patch_budget.h"
#include "mods/redefined_types.h"

namespace morvane {

// Reads one DEHACKED patch (DeHackEd 2.3 and 3.0 text, Boom's BEX
// extensions, DEHEXTRA and MBF21 fields) named `source`, and adds to
// `redefined` the thing types it redefines:
// - a Thing N block that sets any field but the sounds, by any name: thing
//   N's own editor number (N of Doom's table, 1 to 137), and the ID # it sets
//   (any N);
// - a Frame N block that sets any field but the sprite's, a Pointer block for
//   frame N, a [CODEPTR] line FRAME N: the editor number of every listed type
//   whose state chain holds frame N (a frame beyond Doom's table adds
//   nothing);
// - the Misc fields that change what an item gives: Max Health (health bonus,
//   stimpack, medikit, berserk), Max Armor (armor bonus), Green Armor Class
//   (green armor, armor bonus), Blue Armor Class (blue armor, megasphere),
//   Soulsphere Health and Max Soulsphere (soul sphere), Megasphere Health
//   (megasphere);
// - what an ammo thing gives or is worth: an Ammo block's Per ammo and Max
//   ammo, a Weapon block's Ammo type, Ammo per shot, Ammo use and Min ammo,
//   and Misc's BFG Cells/Shot: the ammo things of the types they touch, and
//   the backpack.
// Nothing else counts: text, sounds, sprites, weapons' frames, cheats, the
// other Misc fields, [STRINGS], [PARS], [HELPER], [SPRITES], [SOUNDS],
// [MUSIC]; nor a projectile's changes (the imp's fireball is not the imp).
//
// The text is read as each engine reads it, and what any of the readings
// finds counts: as dsda-doom and Woof do (with older dsda-doom's reading of
// a lump where it differs), as GZDoom does, and, unless the text is an included
// one, as chocolate-doom does. They differ in where a block starts and ends,
// in how they read numbers (every way counts), in which BEX blocks they know
// and in what follows a line no block takes. Names count in any letter case;
// CRLF or LF; `#` comment lines; a Text block's strings taken by their
// lengths; lines and fields no engine knows passed over.
//
// A patch over kMaxPatchSize or holding a NUL byte makes the set
// unreadable. INCLUDE lines are followed through `resolve_include` when one
// is given (and passed over with a note when not), nested within
// kMaxIncludeDepth, as part of `reading`, which the caller has counted `text`
// into (PatchBudget::Take).
void ReadDehacked(std::string_view text, std::string_view source, PatchBudget& reading,
                  const IncludeResolver& resolve_include = nullptr);

// A DEHACKED lump, read as ReadDehacked reads a patch file but for its
// INCLUDE lines: the Boom family and Woof pass them over in a lump, and
// GZDoom's D_LoadDehFile looks for a lump of the full name, then one of the
// base name ("INCLUDE actors/imp.deh" finds IMP), through `resolve_lump`.
// One note tells that no lump was found, however many lines found none.
void ReadDehackedLump(std::string_view text, std::string_view source, PatchBudget& reading,
                      const IncludeResolver& resolve_lump);

// The same as a reading of its own, of `text` alone and what it includes.
void ReadDehacked(std::string_view text, std::string_view source, RedefinedTypes& redefined,
                  const IncludeResolver& resolve_include = nullptr);

}  // namespace morvane
