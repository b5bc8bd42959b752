#include "wad/things_rewrite.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "io/file_error.h"
#include "wad/map_rules.h"

namespace morvane {
namespace {

// A THINGS lump up to this size is read once, both to judge whose map it is
// and to rewrite it; a larger one is read twice, so memory stays flat.
constexpr std::int64_t kWholeLumpLimit = std::int64_t{1} << 20;

}  // namespace

void ThingsRewrite::Replace(std::size_t n, RandomAccessFile* out, std::int64_t out_offset,
                            RandomSource& random, std::span<const std::string> rule_maps,
                            MapResult& result) {
  const WadMap& map = *wad_.maps.Map(n);
  if (map.damaged()) {
    result.damaged = wad_.maps.Damage(map);
    return;
  }
  // The lump lies wholly inside the file, and is its own bytes.
  Lump lump;
  lump.offset = wad_.directory.LumpOffset(map.entry);
  lump.layout = LayoutOf(map.format);
  lump.record_size = static_cast<std::int64_t>(lump.layout.record_size);
  result.things = wad_.directory.LumpSize(map.entry) / lump.record_size;
  if (result.things == 0) return;

  MapRules rules(options_, random, rule_maps, umapinfo_, redefined_, result.rules);
  const std::int64_t lump_bytes = result.things * lump.record_size;
  lump.whole = lump_bytes <= kWholeLumpLimit;
  if (lump.whole) {
    block_.Reserve(static_cast<std::size_t>(lump_bytes));
    ReadBlock(lump.offset, static_cast<std::size_t>(lump_bytes));
  }
  // A lump read whole is judged and changed in one pass; when it turns out
  // another game's, nothing is written and the caller takes the draws back.
  // With a log, the map is judged before anything is drawn, so that a map
  // left alone tells no draws.
  lump.judged_in_pass = lump.whole && rules.judging() && log_ == nullptr;
  if (rules.judging()) {
    const Game game = JudgeGame(lump, map.format, rules, result);
    if (game != Game::kDoom) {
      result.changed = 0;
      result.other_game = game;
      return;
    }
  }
  WriteBlocks(lump, out, out_offset, rules, result);
  rules.Tally();
}

Game ThingsRewrite::JudgeGame(const Lump& lump, MapFormat format, MapRules& rules,
                              MapResult& result) {
  GameJudge judge;
  if (lump.judged_in_pass) {
    result.changed = rules.ChangeFields(block_.data() + lump.layout.type_offset, result.things,
                                        lump.layout.record_size, &judge);
    return judge.Judge(format);
  }
  const std::int64_t block_records = static_cast<std::int64_t>(kBlockSize) / lump.record_size;
  for (std::int64_t done = 0; done < result.things;) {
    const std::int64_t count = std::min(block_records, result.things - done);
    // A lump read whole is judged where it lies in the block (with a log).
    const std::byte* base = block_.data() + (lump.whole ? done * lump.record_size : 0);
    if (!lump.whole) {
      ReadBlock(lump.offset + done * lump.record_size,
                static_cast<std::size_t>(count * lump.record_size));
    }
    const std::byte* type_field = base + lump.layout.type_offset;
    for (std::int64_t r = 0; r < count; ++r, type_field += lump.layout.record_size) {
      judge.Add(LoadRaw<Le16>(type_field).get());
    }
    done += count;
  }
  return judge.Judge(format);
}

void ThingsRewrite::WriteBlocks(const Lump& lump, RandomAccessFile* out, std::int64_t out_offset,
                                MapRules& rules, MapResult& result) {
  // Written where it lies: the file must keep the size it had when the walk
  // began, or a block could land past a new end and grow the file back.
  const bool in_place = out == &file_;
  const ThingLayout& layout = lump.layout;
  const std::int64_t block_records = static_cast<std::int64_t>(kBlockSize) / lump.record_size;
  for (std::int64_t done = 0; done < result.things;) {
    const std::int64_t count = std::min(block_records, result.things - done);
    const auto bytes = static_cast<std::size_t>(count * lump.record_size);
    std::byte* base = block_.data();
    if (lump.whole) {
      base += done * lump.record_size;
    } else {
      ReadBlock(lump.offset + done * lump.record_size, bytes);
    }
    if (log_ != nullptr) {
      result.changed += DrawAndLog(base, count, done, layout, rules, result);
    } else if (!lump.judged_in_pass) {
      result.changed += rules.ChangeFields(base + layout.type_offset, count, layout.record_size);
    }
    if (out != nullptr) {
      // From the first type field to the last: the bytes between are written
      // back as they were read.
      const std::span<const std::byte> fields(base + layout.type_offset,
                                              bytes - layout.record_size + sizeof(Le16));
      const std::int64_t target =
          out_offset + done * lump.record_size + static_cast<std::int64_t>(layout.type_offset);
      if (in_place) CheckUnchanged();
      WriteTypeFields(*out, target, fields, layout.record_size);
    }
    done += count;
    if (done < result.things) progress_.CheckStop();
  }
  if (in_place) CheckUnchanged();
}

std::int64_t ThingsRewrite::DrawAndLog(std::byte* base, std::int64_t count, std::int64_t first,
                                       const ThingLayout& layout, MapRules& rules,
                                       const MapResult& result) {
  std::int64_t changed = 0;
  LoggedThing logged;
  logged.entry = result.entry;
  logged.map = result.marker;
  for (std::int64_t r = 0; r < count; ++r) {
    std::byte* record = base + r * static_cast<std::int64_t>(layout.record_size);
    const ThingType type = LoadRaw<Le16>(record + layout.type_offset).get();
    const MapRules::Drawn drawn = rules.Draw(type);
    if (!drawn.listed) continue;
    changed += drawn.type != type;
    const Le16 to{
        {static_cast<std::uint8_t>(drawn.type), static_cast<std::uint8_t>(drawn.type >> 8)}};
    std::memcpy(record + layout.type_offset, &to, sizeof to);
    // Map coordinates are signed.
    std::array<char, 8> x{}, y{};
    const auto x_value = static_cast<std::int16_t>(LoadRaw<Le16>(record + layout.x_offset).get());
    const auto y_value =
        static_cast<std::int16_t>(LoadRaw<Le16>(record + layout.x_offset + sizeof(Le16)).get());
    logged.x = std::string_view(
        x.data(), std::to_chars(x.data(), x.data() + x.size(), x_value).ptr - x.data());
    logged.y = std::string_view(
        y.data(), std::to_chars(y.data(), y.data() + y.size(), y_value).ptr - y.data());
    logged.index = first + r;
    logged.category = drawn.category;
    logged.from = type;
    logged.to = drawn.type;
    logged.rule = drawn.rule;
    log_->Thing(logged);
  }
  return changed;
}

void ThingsRewrite::CheckUnchanged() const {
  if (file_.SizeNow() != wad_.directory.file_size()) {
    throw FileError(FileError::Kind::kWrite, file_.Path(),
                    "The file changed while it was being rewritten");
  }
}

void ThingsRewrite::ReadBlock(std::int64_t offset, std::size_t bytes) {
  ReadExactly(file_, offset, std::span(block_.data(), bytes));
}

void ThingsRewrite::WriteTypeFields(RandomAccessFile& out, std::int64_t offset,
                                    std::span<const std::byte> fields, std::size_t record_size) {
  try {
    out.WriteAt(offset, fields);
  } catch (const FileError& error) {
    // A write that stopped between the two bytes of a type field would leave
    // that thing half-written: finish the field, then report the failure.
    const std::size_t landed = error.bytes_written();
    if (landed < fields.size() && landed % record_size == 1) {
      try {
        out.WriteAt(offset + static_cast<std::int64_t>(landed), fields.subspan(landed, 1));
      } catch (const FileError&) {
        // The original failure is the one to report.
      }
    }
    throw;
  }
}

}  // namespace morvane
