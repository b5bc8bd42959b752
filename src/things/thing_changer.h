#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "random/random_source.h"
#include "things/category_switches.h"
#include "things/games.h"
#include "things/playable_rules.h"
#include "things/thing_groups.h"

namespace morvane {

// What the draws of one map do to each type, worked out once for the map, so
// that each thing costs a table lookup: the same types, and the same numbers
// drawn, as ChangeThing (the plain lists) or ChangeThingPlayably (the
// playable rules) would give thing by thing.
class ThingChanger {
 public:
  // ChangeThing's plain lists.
  explicit ThingChanger(const CategorySwitches& switches);
  // ChangeThingPlayably under `rules`, which need not outlive the changer.
  ThingChanger(const CategorySwitches& switches, const PlayableMapRules& rules);
  // Its draws point into itself.
  ThingChanger(const ThingChanger&) = delete;
  ThingChanger& operator=(const ThingChanger&) = delete;

  // One thing's new type.
  ThingType Change(ThingType type, RandomSource& random) {
    if (type >= detail::kTypeBound) return type;
    const std::uint8_t slot = slot_of_type_[type];
    if (slot == kUnchanged) return type;
    ++outcomes_[static_cast<std::size_t>(draws_[slot].outcome)];
    const Draw& draw = draws_[slot];
    if (draw.count == 0) return type;
    return draw.candidates[random.RandomBelow(draw.count)];
  }

  // Changes the types of `count` records laid `stride` bytes apart, whose
  // first two-byte little-endian type field is at `type_field`; returns how
  // many are now of another type. With a `judge`, also adds each type as it
  // was to it, in the same pass.
  std::int64_t ChangeFields(std::byte* type_field, std::size_t count, std::size_t stride,
                            RandomSource& random, GameJudge* judge = nullptr);

  // How many things, so far, had each outcome (ChangeThing's are all
  // kAsUsual).
  std::int64_t Count(PlayableOutcome outcome) const {
    return outcomes_[static_cast<std::size_t>(outcome)];
  }

 private:
  struct Draw {
    const ThingType* candidates = nullptr;
    std::uint32_t count = 0;  // 0: kept as it is, nothing drawn
    PlayableOutcome outcome = PlayableOutcome::kAsUsual;
  };
  static constexpr std::uint8_t kUnchanged = 0xFF;
  // A slot for each group, one for the kept bosses.
  static constexpr std::size_t kSlots = detail::kGroupCount + 1;
  static constexpr std::size_t kKeptSlot = detail::kGroupCount;
  static constexpr std::size_t kOutcomes = 4;
  // The most candidates a group has.
  static constexpr std::size_t kMaxCandidates = 16;

  template <bool kCounting, bool kJudging>
  std::int64_t ChangeFieldsOf(std::byte* type_field, std::size_t count, std::size_t stride,
                              RandomSource& random, GameJudge* judge);

  std::array<Draw, kSlots> draws_{};
  bool all_as_usual_ = true;  // no outcome but kAsUsual can come
  std::array<std::int64_t, kOutcomes> outcomes_{};
  std::array<std::array<ThingType, kMaxCandidates>, detail::kGroupCount> doom1_lists_{};
  std::array<std::uint8_t, detail::kTypeBound> slot_of_type_;
};

}  // namespace morvane
