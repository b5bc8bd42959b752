#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "random/random_source.h"
#include "rules/playable_rules.h"
#include "things/categories.h"
#include "things/games.h"
#include "things/thing_groups.h"

namespace morvane {

// What the draws of one map do to each type, worked out once for the map, so
// that each thing costs one table lookup: the same types, and the same
// numbers drawn, as ChangeThing (the plain lists) or ChangeThingPlayably (the
// playable rules) would give thing by thing.
class ThingChanger {
 public:
  // ChangeThing's plain lists.
  explicit ThingChanger(const CategorySwitches& switches);
  // ChangeThingPlayably under `rules`, which need not outlive the changer
  // (nor need their redefined types). The plain lists' changer above never
  // looks at redefined types: --exact draws as if there were none.
  ThingChanger(const CategorySwitches& switches, const PlayableMapRules& rules);

  // One thing's draw: its new type and, where its category is ticked and a
  // list takes its type, what the rules did to it.
  struct Drawn {
    ThingType type;
    bool listed = false;
    PlayableOutcome outcome = PlayableOutcome::kAsUsual;
  };
  Drawn Draw(ThingType type, RandomSource& random) {
    if (type >= detail::kTypeBound) return {type};
    const std::uint32_t entry = entries_[type];
    if (entry < kDrawUnit) return {type};
    const auto outcome = static_cast<PlayableOutcome>(OutcomeOf(entry));
    ++outcomes_[OutcomeOf(entry)];
    const std::uint32_t count = CountOf(entry);
    if (count == 0) {
      if (outcome == PlayableOutcome::kKeptTooFewLeft) too_few_seen_.set(type);
      return {type, true, outcome};
    }
    return {candidates_[FirstOf(entry) + random.RandomBelow(count)], true, outcome};
  }

  // One thing's new type.
  ThingType Change(ThingType type, RandomSource& random) { return Draw(type, random).type; }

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
  static constexpr std::size_t kOutcomeCount = 6;  // of PlayableOutcome

  // The types kept so far as kKeptTooFewLeft, in ascending order.
  std::vector<ThingType> KeptTooFewLeft() const;

 private:
  // An entry per type: its game evidence in bits 0-7 (for the judge, read in
  // the same lookup), how many candidates it draws from in bits 8-15 (0:
  // none, it stays), its outcome in bits 16-23, and where its candidates
  // start in `candidates_` in bits 24-31, where a shift alone reads it.
  // Below kDrawUnit: not replaced at all.
  static constexpr std::uint32_t kDrawUnit = 1u << 8;
  static constexpr int kOutcomeShift = 16;
  static constexpr int kFirstShift = 24;
  static constexpr std::size_t kOutcomes = kOutcomeCount;

  static std::uint32_t CountOf(std::uint32_t entry) { return entry >> 8 & 0xFF; }
  static std::uint32_t OutcomeOf(std::uint32_t entry) { return entry >> kOutcomeShift & 0xFF; }
  static std::uint32_t FirstOf(std::uint32_t entry) { return entry >> kFirstShift; }

  // Gives the inputs of group `g` their entries.
  void SetGroup(std::size_t g, std::uint32_t first, std::uint32_t count, PlayableOutcome outcome);
  // Appends a list to `candidates_`; returns where it starts.
  std::uint32_t AddList(const ThingType* list, std::size_t count);

  template <bool kCounting, bool kJudging>
  std::int64_t ChangeFieldsOf(std::byte* type_field, std::size_t count, std::size_t stride,
                              RandomSource& random, GameJudge* judge);

  bool all_as_usual_ = true;  // no outcome but kAsUsual can come
  std::array<std::int64_t, kOutcomes> outcomes_{};
  std::bitset<detail::kTypeBound> too_few_seen_;
  std::size_t candidates_used_ = 0;
  std::array<ThingType, 128> candidates_{};
  std::array<std::uint32_t, detail::kTypeBound> entries_;
};

}  // namespace morvane
