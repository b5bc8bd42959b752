#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace morvane {

// Doom's thing and state tables as far as the rules read them: those of Doom
// 1.9's info.c (mobjinfo[] and states[]), which DEHACKED patches number from:
// "Thing N" is mobjinfo[N-1], "Frame N" is states[N].
inline constexpr std::size_t kDoomThingCount = 137;
inline constexpr std::size_t kDoomStateCount = 967;

struct DoomActorClass {
  std::string_view name;
  std::int32_t doomednum;  // the thing number maps place it by, or -1 for none
};

// Doom's actor classes by the names ZDoom and UMAPINFO give them: the
// kDoomThingCount of mobjinfo[] in its order, then the eight that Boom, MBF
// and PrBoom+ added.
std::span<const DoomActorClass> DoomActorClasses();

// The thing number of the class named `name` (any letter case): nullopt when
// no Doom class has that name; -1 for one that no map can place (projectiles,
// effects, the DEHACKED extension's Deh_Actor_145 to Deh_Actor_249).
std::optional<std::int32_t> FindDoomActorClass(std::string_view name);

// True when `state` is in the chain of mobjinfo[`thing`]: its spawn, see,
// pain, melee, missile, death, xdeath and raise states, each followed through
// its successors. False for S_NULL (state 0) and for numbers beyond the
// tables.
bool ChainHoldsState(std::size_t thing, std::size_t state);

}  // namespace morvane
