/*
 * Works out which things of a map must stay as they are and what the others may turn into. ForMap
 * makes the rules for one map name, from its UMAPINFO entry or else from the boss table, and
 * JoinedMapRules merges the rules of several maps. ChangeThingPlayably applies them to one thing:
 * it checks the kept types first, then draws from the list that DrawCandidatesOf has filtered. The
 * ThingChanger constructor uses the same filter and the same order of checks, so a change to
 * either must be made in both places to keep their results equal.
 */
#include "rules/playable_rules.h"

#include <algorithm>
#include <optional>

namespace morvane {
namespace {

struct BossMap {
  int episode;  // 0: the Doom II map MAPnn, `map` its number
  int map;
  std::span<const ThingType> kept;
};

constexpr ThingType kMap07Bosses[] = {67, 68};  // mancubi and arachnotrons
constexpr ThingType kBarons[] = {3003};
constexpr ThingType kCyberdemons[] = {16};
constexpr ThingType kMasterminds[] = {7};
// Source ports open the exits of later episodes' eighth maps when any boss
// has died out.
constexpr ThingType kEveryBoss[] = {67, 68, 3003, 7, 16};

// Each episode and map pair has one row, so the loop in ForMap can run to the end without a later
// row replacing an earlier match. The spans point at the constant arrays above, so rules made from
// this table stay valid for the whole program.
constexpr BossMap kBossMaps[] = {
    {0, 7, kMap07Bosses}, {1, 8, kBarons},      {2, 8, kCyberdemons}, {4, 6, kCyberdemons},
    {3, 8, kMasterminds}, {4, 8, kMasterminds}, {5, 8, kEveryBoss},   {6, 8, kEveryBoss},
    {7, 8, kEveryBoss},   {8, 8, kEveryBoss},   {9, 8, kEveryBoss},
};

// The number that `digits` (one or more, nothing else) spell, or -1. Past
// any table's numbers it stays at a number no table holds.
int NumberOf(std::string_view digits) {
  if (digits.empty()) return -1;
  int value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return -1;
    // The cap keeps the next step within an int: at most 1000000 * 10 + 9. "99999999" therefore
    // ends at 1000000 instead of overflowing.
    value = std::min(value * 10 + (digit - '0'), 1000000);
  }
  return value;
}

// A Doom 1 map is named E, digits, M, digits (UMAPINFO allows E1M10 and the
// like); episode and map are those numbers.
struct Doom1MapName {
  int episode = -1;
  int map = -1;
};
std::optional<Doom1MapName> ParseDoom1MapName(std::string_view name) {
  if (name.size() < 4 || name[0] != 'E') return std::nullopt;
  // The first M after the E splits the name, and NumberOf rejects whatever is not a digit on
  // either side. "E1M10" splits at index 2 into 1 and 10; "EM12" leaves no episode digits, gives
  // -1 and is no Doom 1 name.
  const std::size_t m = name.find('M', 1);
  if (m == std::string_view::npos) return std::nullopt;
  const Doom1MapName parsed{NumberOf(name.substr(1, m - 1)), NumberOf(name.substr(m + 1))};
  if (parsed.episode < 0 || parsed.map < 0) return std::nullopt;
  return parsed;
}

}  // namespace

PlayableMapRules PlayableMapRules::ForMap(std::string_view map_name, const Umapinfo* umapinfo,
                                          const RedefinedTypes* redefined) {
  PlayableMapRules rules;
  const std::optional<Doom1MapName> doom1 = ParseDoom1MapName(map_name);
  rules.doom1_only = doom1.has_value();
  rules.redefined = redefined;
  if (umapinfo != nullptr) {
    const auto entry = umapinfo->maps.find(std::string(map_name));
    // An entry without boss_types falls through to the table below. A list that is set but empty
    // still replaces the table's row, so the map then keeps no boss.
    if (entry != umapinfo->maps.end() && entry->second.boss_types) {
      rules.kept = *entry->second.boss_types;
      rules.from_umapinfo = true;
      rules.umapinfo_cleared = entry->second.bosses_cleared;
      return rules;
    }
  }
  const bool map07 = map_name == "MAP07";
  for (const BossMap& boss : kBossMaps) {
    if ((doom1 && boss.episode == doom1->episode && boss.map == doom1->map) ||
        (map07 && boss.episode == 0)) {
      rules.kept = boss.kept;
    }
  }
  return rules;
}

void JoinedMapRules::Add(const PlayableMapRules& map) {
  for (const ThingType type : map.kept) {
    // Skipping types already held keeps the union free of duplicates: {67, 68} joined with {67,
    // 68, 3003, 7, 16} holds five types, not seven.
    if (std::find(kept_.begin(), kept_.end(), type) == kept_.end()) kept_.push_back(type);
  }
  joined_.doom1_only |= map.doom1_only;
  joined_.from_umapinfo |= map.from_umapinfo;
  joined_.umapinfo_cleared |= map.umapinfo_cleared;
  if (joined_.redefined == nullptr) joined_.redefined = map.redefined;
}

PlayableMapRules JoinedMapRules::rules() const {
  PlayableMapRules rules = joined_;
  // The span is made here and not in Add, because kept_ may move its storage whenever it grows.
  rules.kept = kept_;
  // Cleared only where no other map keeps a boss.
  rules.umapinfo_cleared = joined_.umapinfo_cleared && kept_.empty();
  return rules;
}

bool IsDoom2OnlyType(ThingType type) {
  return (type >= 64 && type <= 69) || type == 71 || type == 84 || type == 88 || type == 89 ||
         type == 83;
}

// Slots past count are left unset, so readers must stop at count.
CandidateList Doom1CandidatesOf(const ThingGroup& group) {
  CandidateList doom1;
  for (ThingType candidate : group.candidates) {
    if (!IsDoom2OnlyType(candidate) && doom1.count < doom1.types.size()) {
      doom1.types[doom1.count++] = candidate;
    }
  }
  return doom1;
}

DrawCandidates DrawCandidatesOf(const ThingGroup& group, const PlayableMapRules& rules) {
  using enum PlayableOutcome;
  DrawCandidates draw;
  if (rules.doom1_only) {
    draw.candidates = Doom1CandidatesOf(group);
    // This returns before the redefined types are looked at, so kKeptNoDoom1Choice stands even
    // where patches would shorten the list further.
    if (draw.candidates.count <= 1) {
      draw.outcome = kKeptNoDoom1Choice;
      return draw;
    }
    if (draw.candidates.count < group.candidates.size()) draw.outcome = kNarrowed;
  } else {
    for (ThingType candidate : group.candidates) {
      if (draw.candidates.count < draw.candidates.types.size())
        draw.candidates.types[draw.candidates.count++] = candidate;
    }
  }
  if (rules.redefined != nullptr && !rules.redefined->empty()) {
    CandidateList& list = draw.candidates;
    // The range ends at count, so unset slots are never read, and remove_if leaves the survivors
    // in their order, which decides what a given random number picks.
    const auto end = std::remove_if(list.types.begin(), list.types.begin() + list.count,
                                    [&](ThingType t) { return rules.redefined->Contains(t); });
    list.count = static_cast<std::size_t>(end - list.types.begin());
    // This replaces an earlier kNarrowed. A list cut from four to two by Doom 1 and then to one by
    // a patch ends as kKeptTooFewLeft.
    if (list.count <= 1) draw.outcome = kKeptTooFewLeft;
  }
  return draw;
}

ThingType ChangeThingPlayably(ThingType type, const CategorySwitches& switches,
                              RandomSource& random, const PlayableMapRules& rules,
                              PlayableOutcome& outcome) {
  outcome = PlayableOutcome::kAsUsual;
  const ThingGroup* group = FindThingGroup(type);
  if (group == nullptr || !switches.Enabled(group->category)) return type;
  // The boss check comes before the redefined one, so a type that is both counts as kKeptBoss.
  if (std::find(rules.kept.begin(), rules.kept.end(), type) != rules.kept.end()) {
    outcome = PlayableOutcome::kKeptBoss;
    return type;
  }
  if (rules.redefined != nullptr && rules.redefined->Contains(type)) {
    outcome = PlayableOutcome::kKeptRedefined;
    return type;
  }
  const DrawCandidates draw = DrawCandidatesOf(*group, rules);
  outcome = draw.outcome;
  const CandidateList& list = draw.candidates;
  // Returning before RandomBelow leaves the random stream where it was, so a kept thing does not
  // shift the draws of later things.
  if (list.count <= 1) return type;
  return list.types[random.RandomBelow(static_cast<std::uint32_t>(list.count))];
}

}  // namespace morvane
