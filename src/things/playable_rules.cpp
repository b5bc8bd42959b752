#include "things/playable_rules.h"

#include <algorithm>

namespace morvane {
namespace {

struct BossMap {
  std::string_view name;
  std::span<const ThingType> kept;
};

constexpr ThingType kMap07Bosses[] = {67, 68};  // mancubi and arachnotrons
constexpr ThingType kBarons[] = {3003};
constexpr ThingType kCyberdemons[] = {16};
constexpr ThingType kMasterminds[] = {7};
// Source ports open the exits of later episodes' eighth maps when any boss
// has died out.
constexpr ThingType kEveryBoss[] = {67, 68, 3003, 7, 16};

constexpr BossMap kBossMaps[] = {
    {"MAP07", kMap07Bosses}, {"E1M8", kBarons},      {"E2M8", kCyberdemons}, {"E4M6", kCyberdemons},
    {"E3M8", kMasterminds},  {"E4M8", kMasterminds}, {"E5M8", kEveryBoss},   {"E6M8", kEveryBoss},
    {"E7M8", kEveryBoss},    {"E8M8", kEveryBoss},   {"E9M8", kEveryBoss},
};

bool IsDoom1MapName(std::string_view map) {
  return map.size() == 4 && map[0] == 'E' && map[1] >= '1' && map[1] <= '9' && map[2] == 'M' &&
         map[3] >= '1' && map[3] <= '9';
}

}  // namespace

PlayableMapRules PlayableMapRules::ForMap(std::string_view map_name, const Umapinfo* umapinfo,
                                          const RedefinedTypes* redefined) {
  PlayableMapRules rules;
  rules.doom1_only = IsDoom1MapName(map_name);
  rules.redefined = redefined;
  if (umapinfo != nullptr) {
    const auto entry = umapinfo->maps.find(std::string(map_name));
    if (entry != umapinfo->maps.end() && entry->second.boss_types) {
      rules.kept = *entry->second.boss_types;
      rules.from_umapinfo = true;
      return rules;
    }
  }
  for (const BossMap& boss : kBossMaps) {
    if (boss.name == map_name) rules.kept = boss.kept;
  }
  return rules;
}

bool IsDoom2OnlyType(ThingType type) {
  return (type >= 64 && type <= 69) || type == 71 || type == 84 || type == 88 || type == 89 ||
         type == 83;
}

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
    const auto end = std::remove_if(list.types.begin(), list.types.begin() + list.count,
                                    [&](ThingType t) { return rules.redefined->Contains(t); });
    list.count = static_cast<std::size_t>(end - list.types.begin());
    if (list.count <= 1) draw.outcome = kKeptRedefined;
  }
  return draw;
}

ThingType ChangeThingPlayably(ThingType type, const CategorySwitches& switches,
                              RandomSource& random, const PlayableMapRules& rules,
                              PlayableOutcome& outcome) {
  outcome = PlayableOutcome::kAsUsual;
  const ThingGroup* group = FindThingGroup(type);
  if (group == nullptr || !switches.Enabled(group->category)) return type;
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
  if (list.count <= 1) return type;
  return list.types[random.RandomBelow(static_cast<std::uint32_t>(list.count))];
}

}  // namespace morvane
