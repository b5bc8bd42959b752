/*
 * Packs what would happen to each type into one 32-bit entry, then runs over a map's records with
 * one lookup per thing. The constructors fill the entries: the plain one points each enabled group
 * at its full list, and the one with rules then overwrites the groups and types that the rules
 * affect. ChangeFields picks a loop specialised for whether outcomes are counted and whether a
 * judge listens. Draws are made in record order from the caller's stream, so the same position in
 * the stream gives the same result.
 */
#include "rules/thing_changer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace morvane {
namespace {

// The constructor reads kGameEvidence for every type below kTypeBound, so that table must reach at
// least as far.
static_assert(detail::kTypeBound <= detail::kGameTypeBound);
// The outcome arrays are indexed by the enum's value. An outcome added before the last one stops
// the build here until kOutcomeCount is raised.
static_assert(static_cast<std::size_t>(PlayableOutcome::kKeptTooFewLeft) + 1 ==
              ThingChanger::kOutcomeCount);

std::uint16_t LoadLe16(const unsigned char* bytes) {
  std::uint16_t value;
  // memcpy reads the field at any alignment, as a record may start at an odd address.
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) {
    // Type 3003 is 0x0BBB, stored as BB 0B. A big-endian load gives 0xBB0B, and the swap restores
    // 0x0BBB, the cast dropping the bits shifted past 16.
    value = static_cast<std::uint16_t>(value >> 8 | value << 8);
  }
  return value;
}

void StoreLe16(unsigned char* bytes, std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::big) {
    value = static_cast<std::uint16_t>(value >> 8 | value << 8);
  }
  std::memcpy(bytes, &value, sizeof value);
}

constexpr auto kTooFewLeftCode = static_cast<std::uint32_t>(PlayableOutcome::kKeptTooFewLeft);

}  // namespace

std::vector<ThingType> ThingChanger::KeptTooFewLeft() const {
  std::vector<ThingType> types;
  for (std::size_t type = 0; type < too_few_seen_.size(); ++type) {
    if (too_few_seen_.test(type)) types.push_back(static_cast<ThingType>(type));
  }
  return types;
}

ThingChanger::ThingChanger(const CategorySwitches& switches) {
  // entries_ has no initializer, so this loop must cover all of it. An entry of evidence alone
  // lies below kDrawUnit, which means the type is left as it is.
  for (std::size_t type = 0; type < entries_.size(); ++type) {
    entries_[type] = detail::kGameEvidence[type];
  }
  for (std::size_t g = 0; g < detail::kGroupCount; ++g) {
    const ThingGroup& group = detail::kThingGroups[g];
    if (!switches.Enabled(group.category)) continue;
    const std::uint32_t first = AddList(group.candidates.data(), group.candidates.size());
    SetGroup(g, first, static_cast<std::uint32_t>(group.candidates.size()),
             PlayableOutcome::kAsUsual);
  }
}

ThingChanger::ThingChanger(const CategorySwitches& switches, const PlayableMapRules& rules)
    : ThingChanger(switches) {
  using enum PlayableOutcome;
  const RedefinedTypes* redefined =
      rules.redefined != nullptr && !rules.redefined->empty() ? rules.redefined : nullptr;
  for (std::size_t g = 0; g < detail::kGroupCount; ++g) {
    const ThingGroup& group = detail::kThingGroups[g];
    if (!switches.Enabled(group.category)) continue;
    if (rules.doom1_only || redefined != nullptr) {
      const DrawCandidates draw = DrawCandidatesOf(group, rules);
      const CandidateList& list = draw.candidates;
      if (list.count <= 1) {
        // A count of zero marks the group as kept, while the outcome still lifts the entry above
        // kDrawUnit so that it is counted: kKeptNoDoom1Choice is 3, and 3 << 16 is 196608.
        SetGroup(g, 0, 0, draw.outcome);
      } else if (list.count < group.candidates.size()) {
        // The shorter list goes behind the plain ones. The group's full list keeps its slots in
        // candidates_, so both count towards the table's size.
        SetGroup(g, AddList(list.types.data(), list.count), static_cast<std::uint32_t>(list.count),
                 draw.outcome);
      }  // else the whole list, as set already
    }
    // This must follow the SetGroup calls above, which write every input of the group and would
    // wipe out a kept type's entry.
    for (ThingType type : group.inputs) {
      PlayableOutcome kept = kAsUsual;
      if (std::find(rules.kept.begin(), rules.kept.end(), type) != rules.kept.end()) {
        kept = kKeptBoss;
      } else if (redefined != nullptr && redefined->Contains(type)) {
        kept = kKeptRedefined;
      }
      if (kept != kAsUsual) {
        // The evidence stays in the low byte, so a judge still sees kept things.
        entries_[type] = detail::kGameEvidence[type] | static_cast<std::uint32_t>(kept)
                                                           << kOutcomeShift;
        all_as_usual_ = false;
      }
    }
  }
}

void ThingChanger::SetGroup(std::size_t g, std::uint32_t first, std::uint32_t count,
                            PlayableOutcome outcome) {
  const auto code = static_cast<std::uint32_t>(outcome);
  for (ThingType type : detail::kThingGroups[g].inputs) {
    // With 5 candidates starting at 12 and kNarrowed (2), the entry is 0x0C020500 plus the
    // evidence byte.
    entries_[type] =
        detail::kGameEvidence[type] | count << 8 | first << kFirstShift | code << kOutcomeShift;
  }
  if (outcome != PlayableOutcome::kAsUsual) all_as_usual_ = false;
}

// The check comes before the copy, so a list that does not fit writes nothing. With 120 of the 128
// slots used, a list of 8 fits and one of 9 throws.
std::uint32_t ThingChanger::AddList(const ThingType* list, std::size_t count) {
  const std::size_t first = candidates_used_;
  // The groups' lists, and the Doom 1 types of each, fit the entries' fields.
  if (count > 0xFF || first + count > candidates_.size()) {
    throw std::logic_error("the thing groups outgrew the changer's table");
  }
  std::copy(list, list + count, candidates_.begin() + static_cast<std::ptrdiff_t>(first));
  candidates_used_ += count;
  return static_cast<std::uint32_t>(first);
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
  // Locals: the stores through the bytes could alias any object, and would
  // send them through memory at every thing. The tables are read afresh at
  // every thing anyway.
  RandomSource local = random;
  std::uint32_t evidence = 0;
  std::int64_t changed = 0;
  std::array<std::int64_t, kOutcomes> outcomes{};
  auto* field = reinterpret_cast<unsigned char*>(type_field);
  for (auto* const end = field + count * stride; field != end; field += stride) {
    const std::uint16_t type = LoadLe16(field);
    if (type >= detail::kTypeBound) [[unlikely]] {
      if constexpr (kJudging) {
        // Types too high for entries_ are never replaced, but some still tell the games apart, so
        // their evidence is gathered here.
        if (type < detail::kGameTypeBound) evidence |= detail::kGameEvidence[type];
      }
      continue;
    }
    const std::uint32_t entry = entries_[type];
    // The whole entry is merged to save a mask; only the low byte survives the cast at the end. It
    // must come before the store, as the judge wants the type as it was.
    if constexpr (kJudging) evidence |= entry;
    if (entry < kDrawUnit) continue;
    if constexpr (kCounting) {
      ++outcomes[OutcomeOf(entry)];
      // The loop without counting skips this test: with all outcomes kAsUsual, a drawn entry has a
      // count above zero as long as no group's list is empty.
      if (CountOf(entry) == 0) {
        if (OutcomeOf(entry) == kTooFewLeftCode) too_few_seen_.set(type);
        continue;
      }
    }
    const ThingType replacement = candidates_[FirstOf(entry) + local.RandomBelow(CountOf(entry))];
    // A draw can give the type the thing already had, which is not counted as a change.
    changed += replacement != type;
    StoreLe16(field, replacement);
  }
  // Moves the caller's stream past the numbers used here; without it the next map would draw the
  // same ones again.
  random.GoTo(local.Here());
  if constexpr (kJudging) judge->AddEvidence(static_cast<std::uint8_t>(evidence));
  if constexpr (kCounting) {
    for (std::size_t i = 0; i < kOutcomes; ++i) outcomes_[i] += outcomes[i];
  }
  return changed;
}

}  // namespace morvane
