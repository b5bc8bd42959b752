#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "mods/umapinfo.h"
#include "random/random_source.h"
#include "rules/playable_rules.h"
#include "rules/thing_changer.h"
#include "run/map_result.h"
#include "run/walk_options.h"
#include "things/games.h"

namespace morvane {

// The rules one map draws under: the plain lists, or the playable rules of
// its name, drawing from the map's own stream. A THINGS lump that several
// maps share draws once, under the joined playable rules of all their names.
class MapRules {
 public:
  // `redefined` (may be null): the file's redefined types, which the map
  // keeps and draws none of.
  MapRules(const WalkOptions& options, RandomSource& random, std::span<const std::string> maps,
           const Umapinfo* umapinfo, const RedefinedTypes* redefined, RuleCounts& counts)
      : options_(options),
        random_(random),
        counts_(counts),
        rules_(Join(maps, umapinfo, redefined)),
        changer_(MakeChanger(options, rules_.rules())) {
    if (!options_.exact) {
      counts_.umapinfo = rules_.rules().from_umapinfo;
      counts_.umapinfo_cleared = rules_.rules().umapinfo_cleared;
    }
  }

  // Whether the map may turn out another game's and be left alone.
  bool judging() const { return !options_.exact && options_.judge_games; }

  ThingType Change(ThingType type) { return changer_.Change(type, random_); }

  // One thing's draw as Change makes it, with what the log tells of it.
  struct Drawn {
    ThingType type;
    bool listed = false;  // its category is ticked and a list takes its type
    Category category = Category::kMonsters;
    KeptRule rule = KeptRule::kNone;
  };
  Drawn Draw(ThingType type) {
    const ThingChanger::Drawn drawn = changer_.Draw(type, random_);
    if (!drawn.listed) return {drawn.type};
    return {drawn.type, true, FindThingGroup(type)->category, RuleOf(drawn.outcome)};
  }

  // Changes the type fields of `count` records `stride` bytes apart, adding
  // each type to `judge` if given; returns how many changed.
  std::int64_t ChangeFields(std::byte* type_field, std::int64_t count, std::size_t stride,
                            GameJudge* judge = nullptr) {
    return changer_.ChangeFields(type_field, static_cast<std::size_t>(count), stride, random_,
                                 judge);
  }

  // Puts what the rules did into the map's counts.
  void Tally() {
    counts_.kept_bosses = changer_.Count(PlayableOutcome::kKeptBoss);
    counts_.narrowed = changer_.Count(PlayableOutcome::kNarrowed);
    counts_.kept_no_choice = changer_.Count(PlayableOutcome::kKeptNoDoom1Choice);
    counts_.kept_redefined = changer_.Count(PlayableOutcome::kKeptRedefined);
    counts_.kept_too_few = changer_.Count(PlayableOutcome::kKeptTooFewLeft);
    counts_.too_few_types = changer_.KeptTooFewLeft();
  }

 private:
  static KeptRule RuleOf(PlayableOutcome outcome) {
    switch (outcome) {
      case PlayableOutcome::kKeptBoss:
        return KeptRule::kBoss;
      case PlayableOutcome::kKeptNoDoom1Choice:
        return KeptRule::kDoom1;
      case PlayableOutcome::kKeptRedefined:
        return KeptRule::kRedefined;
      case PlayableOutcome::kKeptTooFewLeft:
        return KeptRule::kTooFewLeft;
      case PlayableOutcome::kAsUsual:
      case PlayableOutcome::kNarrowed:
        break;
    }
    return KeptRule::kNone;
  }
  static ThingChanger MakeChanger(const WalkOptions& options, const PlayableMapRules& rules) {
    if (options.exact) return ThingChanger(options.switches);
    return ThingChanger(options.switches, rules);
  }
  static JoinedMapRules Join(std::span<const std::string> maps, const Umapinfo* umapinfo,
                             const RedefinedTypes* redefined) {
    JoinedMapRules joined(PlayableMapRules::ForMap(maps.front(), umapinfo, redefined));
    for (const std::string& map : maps.subspan(1)) {
      joined.Add(PlayableMapRules::ForMap(map, umapinfo, redefined));
    }
    return joined;
  }

  const WalkOptions& options_;
  RandomSource& random_;
  RuleCounts& counts_;
  JoinedMapRules rules_;
  ThingChanger changer_;
};

}  // namespace morvane
