#include "things/thing_changer.h"

#include <algorithm>

namespace morvane {

ThingChanger::ThingChanger(const CategorySwitches& switches) {
  slot_of_type_.fill(kUnchanged);
  for (std::size_t g = 0; g < detail::kGroupCount; ++g) {
    const ThingGroup& group = detail::kThingGroups[g];
    if (!switches.Enabled(group.category)) continue;
    draws_[g] = {group.candidates.data(), static_cast<std::uint32_t>(group.candidates.size())};
    for (ThingType type : group.inputs) slot_of_type_[type] = static_cast<std::uint8_t>(g);
  }
}

ThingChanger::ThingChanger(const CategorySwitches& switches, const PlayableMapRules& rules)
    : ThingChanger(switches) {
  using enum PlayableOutcome;
  draws_[kKeptSlot] = {nullptr, 0, kKeptBoss};
  for (std::size_t g = 0; g < detail::kGroupCount; ++g) {
    const ThingGroup& group = detail::kThingGroups[g];
    if (!switches.Enabled(group.category)) continue;
    if (rules.doom1_only) {
      std::array<ThingType, kMaxCandidates>& allowed = doom1_lists_[g];
      std::uint32_t count = 0;
      for (ThingType candidate : group.candidates) {
        if (!IsDoom2OnlyType(candidate) && count < allowed.size()) allowed[count++] = candidate;
      }
      if (count <= 1) {
        draws_[g] = {nullptr, 0, kKeptNoDoom1Choice};
      } else {
        draws_[g] = {allowed.data(), count, count < group.candidates.size() ? kNarrowed : kAsUsual};
      }
    }
    for (ThingType type : group.inputs) {
      if (std::find(rules.kept.begin(), rules.kept.end(), type) != rules.kept.end()) {
        slot_of_type_[type] = kKeptSlot;
        all_as_usual_ = false;
      }
    }
    all_as_usual_ &= draws_[g].outcome == kAsUsual;
  }
}

std::int64_t ThingChanger::ChangeFields(std::byte* type_field, std::size_t count,
                                        std::size_t stride, RandomSource& random,
                                        GameJudge* judge) {
  if (judge != nullptr) {
    return all_as_usual_ ? ChangeFieldsOf<false, true>(type_field, count, stride, random, judge)
                         : ChangeFieldsOf<true, true>(type_field, count, stride, random, judge);
  }
  return all_as_usual_ ? ChangeFieldsOf<false, false>(type_field, count, stride, random, judge)
                       : ChangeFieldsOf<true, false>(type_field, count, stride, random, judge);
}

template <bool kCounting, bool kJudging>
std::int64_t ThingChanger::ChangeFieldsOf(std::byte* type_field, std::size_t count,
                                          std::size_t stride, RandomSource& random,
                                          GameJudge* judge) {
  // Local copies: the stores through the bytes could alias the caller's, and
  // would send them through memory at every thing.
  RandomSource local = random;
  GameJudge seen;
  if constexpr (kJudging) seen = *judge;
  std::int64_t changed = 0;
  std::array<std::int64_t, kOutcomes> outcomes{};
  auto* field = reinterpret_cast<unsigned char*>(type_field);
  for (std::size_t r = 0; r < count; ++r, field += stride) {
    const auto type = static_cast<ThingType>(field[0] | unsigned{field[1]} << 8);
    if constexpr (kJudging) seen.Add(type);
    if (type >= detail::kTypeBound) continue;
    const std::uint8_t slot = slot_of_type_[type];
    if (slot == kUnchanged) continue;
    const Draw& draw = draws_[slot];
    if constexpr (kCounting) ++outcomes[static_cast<std::size_t>(draw.outcome)];
    if (draw.count == 0) continue;
    const ThingType replacement = draw.candidates[local.RandomBelow(draw.count)];
    changed += replacement != type;
    field[0] = static_cast<unsigned char>(replacement);
    field[1] = static_cast<unsigned char>(replacement >> 8);
  }
  random.RandomState = local.RandomState;
  if constexpr (kJudging) *judge = seen;
  if constexpr (kCounting) {
    for (std::size_t i = 0; i < kOutcomes; ++i) outcomes_[i] += outcomes[i];
  }
  return changed;
}

}  // namespace morvane
