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

PlayableMapRules PlayableMapRules::ForMap(std::string_view map_name, const Umapinfo* umapinfo) {
  PlayableMapRules rules;
  rules.doom1_only = IsDoom1MapName(map_name);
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

Doom1Candidates Doom1CandidatesOf(const ThingGroup& group) {
  Doom1Candidates doom1;
  for (ThingType candidate : group.candidates) {
    if (!IsDoom2OnlyType(candidate) && doom1.count < doom1.types.size()) {
      doom1.types[doom1.count++] = candidate;
    }
  }
  return doom1;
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
  if (!rules.doom1_only)
    return group
        ->candidates[random.RandomBelow(static_cast<std::uint32_t>(group->candidates.size()))];

  const Doom1Candidates doom1 = Doom1CandidatesOf(*group);
  if (doom1.count <= 1) {
    outcome = PlayableOutcome::kKeptNoDoom1Choice;
    return type;
  }
  if (doom1.count < group->candidates.size()) outcome = PlayableOutcome::kNarrowed;
  return doom1.types[random.RandomBelow(static_cast<std::uint32_t>(doom1.count))];
}

}  // namespace morvane
