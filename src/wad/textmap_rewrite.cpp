#include "wad/textmap_rewrite.h"

#include <algorithm>
#include <vector>

#include "io/byte_block.h"
#include "udmf/textmap.h"
#include "udmf/udmf_error.h"
#include "wad/map_rules.h"

namespace morvane {
namespace {

// Memory grows with the largest TEXTMAP, which is read whole; this bounds it.
constexpr std::int64_t kMaxTextmapSize = std::int64_t{256} << 20;

std::optional<ThingType> TypeOf(const TextmapThing& thing) {
  if (!thing.has_type || thing.type < 0 || thing.type > 0xFFFF) return std::nullopt;
  return static_cast<ThingType>(thing.type);
}

// The draws of every thing, as Shuffle makes them, each listed one told to
// `log`.
std::vector<TypeEdit> DrawAndLog(const Textmap& textmap, std::string_view text, MapRules& rules,
                                 const MapResult& result, ThingLog& log) {
  std::vector<TypeEdit> edits;
  LoggedThing logged;
  logged.entry = result.entry;
  logged.map = result.marker;
  for (std::size_t i = 0; i < textmap.things.size(); ++i) {
    const TextmapThing& thing = textmap.things[i];
    const auto type = TypeOf(thing);
    if (!type) continue;
    const MapRules::Drawn drawn = rules.Draw(*type);
    if (drawn.type != *type) edits.push_back({thing.value_offset, thing.value_length, drawn.type});
    if (!drawn.listed) continue;
    logged.index = static_cast<std::int64_t>(i);
    logged.x = text.substr(thing.x_offset, thing.x_length);
    logged.y = text.substr(thing.y_offset, thing.y_length);
    logged.category = drawn.category;
    logged.from = *type;
    logged.to = drawn.type;
    logged.rule = drawn.rule;
    log.Thing(logged);
  }
  return edits;
}

}  // namespace

TextmapDraws TextmapRewrite::Shuffle(std::size_t n, RandomSource& random, MapResult& result,
                                     bool build_text) {
  const WadMap& map = *wad_.maps.Map(n);
  const std::int64_t offset = wad_.directory.LumpOffset(map.entry);
  const std::int64_t size = wad_.directory.LumpSize(map.entry);
  TextmapDraws draws;
  draws.new_size = size;
  if (map.damaged()) {
    result.damaged = wad_.maps.Damage(map);
    return draws;
  }
  if (size > kMaxTextmapSize) {
    result.damaged = "its TEXTMAP is larger than 256 MiB";
    return draws;
  }
  // Unset bytes, filled by the read: a zeroed string would touch them first.
  ByteBlock bytes(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  ReadExactly(file_, offset, bytes.span());
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Textmap textmap;
  try {
    textmap = ParseTextmap(text);
  } catch (const UdmfError& error) {
    result.damaged = std::string("its TEXTMAP does not parse: ") + error.what();
    return draws;
  }
  result.things = static_cast<std::int64_t>(textmap.things.size());

  MapRules rules(options_, random, std::span(&result.marker, 1), umapinfo_, redefined_,
                 result.rules);
  // The namespace names the game outright, whatever the options; only the
  // test of the things is the user's to switch off.
  const std::string& name_space = textmap.name_space;
  if (const std::optional<Game> named = GameOfNamespace(name_space)) {
    result.other_game = named;
    result.game_namespace = name_space;
    return draws;
  }
  if (rules.judging()) {
    GameJudge judge;
    for (const TextmapThing& thing : textmap.things) {
      if (const auto type = TypeOf(thing)) judge.Add(*type);
    }
    const Game game = judge.Judge(MapFormat::kUdmf, name_space);
    if (game != Game::kDoom) {
      result.other_game = game;
      return draws;
    }
  }

  std::vector<TypeEdit> edits;
  if (log_ != nullptr) {
    edits = DrawAndLog(textmap, text, rules, result, *log_);
  } else {
    for (const TextmapThing& thing : textmap.things) {
      const auto type = TypeOf(thing);
      if (!type) continue;
      const ThingType replacement = rules.Change(*type);
      if (replacement == *type) continue;
      edits.push_back({thing.value_offset, thing.value_length, replacement});
    }
  }
  rules.Tally();
  result.changed = static_cast<std::int64_t>(edits.size());
  if (edits.empty()) return draws;
  draws.new_size = static_cast<std::int64_t>(RewrittenSize(text, edits));
  if (build_text) draws.text = RewriteTextmap(text, edits);
  return draws;
}

}  // namespace morvane
