#include "wad/map_index.h"

#include <algorithm>

#include "io/file_error.h"
#include "text/lump_names.h"

namespace morvane {
namespace {

constexpr std::string_view kThingsName = "THINGS";
constexpr std::string_view kTextmapName = "TEXTMAP";

// A file with a TEXTMAP keeps a note on each of its maps; no real file has
// anywhere near this many.
constexpr std::int64_t kMaxListedMaps = std::int64_t{1} << 16;

// The lumps that follow a map's THINGS lump in a binary map.
constexpr std::string_view kMapLumpNames[] = {
    "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS", "NODES",
    "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS",
};

bool IsMapLumpName(std::string_view name) {
  return std::find(std::begin(kMapLumpNames), std::end(kMapLumpNames), name) !=
         std::end(kMapLumpNames);
}

// Only the first six bytes count: "THINGS" and any two bytes after it.
bool IsThings(std::string_view full_name) {
  return full_name.substr(0, kThingsName.size()) == kThingsName;
}

bool IsTextmap(std::string_view full_name) { return LumpNameUpToNul(full_name) == kTextmapName; }

}  // namespace

MapIndex::MapIndex(const WadDirectory& directory) : directory_(directory) {
  std::int64_t maps = 0;
  for (std::int32_t i = 0; i < directory_.entry_count(); ++i) {
    const std::string_view name = directory_.Name(i);
    const bool textmap = IsTextmap(name);
    if (IsThings(name) || textmap) {
      ++maps;
      has_textmap_ |= textmap;
    }
  }
  if (has_textmap_ && maps > kMaxListedMaps) {
    throw FileError::Damaged(FileFormat::kWad, directory_.Path(),
                             "it holds " + std::to_string(maps) + " maps, more than " +
                                 std::to_string(kMaxListedMaps) + " can be rebuilt");
  }
  FindMaps();
  CheckThingsLumps();
}

void MapIndex::FindMaps() {
  for (std::int32_t i = 0; i < directory_.entry_count(); ++i) {
    const std::string_view name = directory_.Name(i);
    // A TEXTMAP counts only in a file that has one: an in-place walk looks
    // for THINGS alone.
    const bool textmap = has_textmap_ && IsTextmap(name);
    if (!IsThings(name) && !textmap) continue;
    const auto n = static_cast<std::int32_t>(maps_.size());
    maps_.push_back({i, textmap ? MapFormat::kUdmf : FormatOf(i), n, -1});
  }
}

MapFormat MapIndex::FormatOf(std::int32_t things_entry) const {
  const std::int64_t last = std::min<std::int64_t>(
      directory_.entry_count(), std::int64_t{things_entry} + 1 + std::ssize(kMapLumpNames));
  for (std::int64_t j = things_entry + 1; j < last; ++j) {
    const std::string_view name = LumpNameUpToNul(directory_.Name(static_cast<std::int32_t>(j)));
    if (!IsMapLumpName(name)) break;
    if (name == "BEHAVIOR") return MapFormat::kHexen;
  }
  return MapFormat::kDoom;
}

std::string MapIndex::MarkerOf(const WadMap& map) const {
  return map.entry > 0 ? PrintableLumpName(directory_.Name(map.entry - 1)) : std::string();
}

std::string MapIndex::Describe(const WadMap& map) const {
  const std::string marker = MarkerOf(map);
  const std::string entry = "entry " + std::to_string(map.entry);
  return marker.empty() ? entry : marker + " (" + entry + ")";
}

std::pair<std::int32_t, std::int32_t> MapIndex::LumpsOf(const WadMap& map) const {
  const std::int32_t first = map.entry > 0 ? map.entry - 1 : map.entry;
  std::int32_t end = map.entry + 1;
  const std::int32_t count = directory_.entry_count();
  if (map.format == MapFormat::kUdmf) {
    for (; end < count; ++end) {
      const std::string_view name = directory_.Name(end);
      if (LumpNameUpToNul(name) == "ENDMAP") return {first, end + 1};
      // The next map's marker is its own.
      if (IsThings(name) || IsTextmap(name)) return {first, std::max(map.entry + 1, end - 1)};
    }
    return {first, end};
  }
  const std::int32_t last = std::min<std::int32_t>(count, end + std::ssize(kMapLumpNames));
  while (end < last && IsMapLumpName(LumpNameUpToNul(directory_.Name(end)))) ++end;
  return {first, end};
}

LumpRange MapIndex::HeaderRange() const {
  return {0, static_cast<std::int64_t>(sizeof(RawWadHeader))};
}

LumpRange MapIndex::DirectoryRange() const {
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  return {directory_.offset(),
          directory_.offset() + std::int64_t{directory_.entry_count()} * entry_size};
}

void MapIndex::CheckThingsLumps() {
  std::vector<Span> spans = CollectSpans();
  auto by_place = [](const Span& a, const Span& b) {
    if (a.range.begin != b.range.begin) return a.range.begin < b.range.begin;
    if (a.range.end != b.range.end) return a.range.end < b.range.end;
    return a.entry < b.entry;
  };
  // Most files lay their lumps out in directory order.
  if (!std::is_sorted(spans.begin(), spans.end(), by_place)) {
    std::sort(spans.begin(), spans.end(), by_place);
  }
  JudgeSpans(spans);
}

bool MapIndex::JudgeThingsBounds(WadMap& map) {
  switch (directory_.Fit(static_cast<std::size_t>(map.entry))) {
    case ExtentFit::kNegativeOffset:
      Note(map, LumpDamage::kNegativeOffset);
      return false;
    case ExtentFit::kNegativeSize:
      Note(map, LumpDamage::kNegativeSize);
      return false;
    case ExtentFit::kPastTheEnd:
      Note(map, LumpDamage::kPastTheEnd);
      return false;
    case ExtentFit::kInside:
      break;
  }
  const LumpRange range = directory_.Range(map.entry);
  if (range.Overlaps(HeaderRange())) {
    Note(map, LumpDamage::kOverTheHeader);
  } else if (range.Overlaps(DirectoryRange())) {
    Note(map, LumpDamage::kOverTheDirectory);
  }
  return true;
}

std::vector<MapIndex::Span> MapIndex::CollectSpans() {
  std::vector<Span> spans;
  spans.reserve(static_cast<std::size_t>(directory_.entry_count()));
  std::size_t next_map = 0;
  for (std::int32_t i = 0; i < directory_.entry_count(); ++i) {
    std::int32_t map = -1;
    if (next_map < maps_.size() && maps_[next_map].entry == i) {
      if (maps_[next_map].format != MapFormat::kUdmf && JudgeThingsBounds(maps_[next_map])) {
        map = static_cast<std::int32_t>(next_map);
      }
      ++next_map;
    }
    // A lump that reaches past the end of the file has no bytes an engine
    // could read, so none that it shares.
    if (directory_.WholeInFile(i)) spans.push_back({directory_.Range(i), i, map});
  }
  return spans;
}

void MapIndex::JudgeSpans(const std::vector<Span>& spans) {
  // Lumps with the same range come together; a THINGS lump shares bytes
  // with another lump of its range, with the one before it that ends
  // furthest on, or with the next that starts before it ends.
  std::int64_t furthest_end = 0;
  std::int32_t furthest = -1;
  std::vector<std::int32_t> sharers;
  for (std::size_t first = 0; first < spans.size();) {
    const LumpRange range = spans[first].range;
    std::size_t last = first;
    std::int32_t other = -1;
    bool things = false;
    for (; last < spans.size() && spans[last].range.begin == range.begin &&
           spans[last].range.end == range.end;
         ++last) {
      if (spans[last].whole_things >= 0) {
        things = true;
      } else if (other < 0) {
        other = spans[last].entry;
      }
    }
    if (things) {
      if (other < 0 && furthest_end > range.begin) other = furthest;
      if (other < 0 && last < spans.size() && spans[last].range.begin < range.end) {
        other = spans[last].entry;
      }
      sharers.clear();
      for (std::size_t i = first; i < last; ++i) {
        if (spans[i].whole_things < 0) continue;
        if (other >= 0) {
          Note(MapAt(spans[i].whole_things), LumpDamage::kSharesBytes, other);
        } else {
          sharers.push_back(spans[i].whole_things);
        }
      }
      if (other < 0) ShareThingsLump(sharers);
    }
    if (range.end > furthest_end) {
      furthest_end = range.end;
      furthest = spans[first].entry;
    }
    first = last;
  }
}

void MapIndex::ShareThingsLump(std::span<const std::int32_t> sharers) {
  // Hexen's records are 20 bytes, Doom's 10: the lump cannot be both maps'.
  for (const std::int32_t n : sharers) {
    const auto other = std::find_if(sharers.begin(), sharers.end(), [&](std::int32_t m) {
      return MapAt(m).format != MapAt(n).format;
    });
    if (other == sharers.end()) break;
    Note(MapAt(n), LumpDamage::kSharedAcrossFormats, *other);
  }
  for (std::size_t i = 1; i < sharers.size(); ++i) {
    MapAt(sharers[i - 1]).next_sharer = sharers[i];
    MapAt(sharers[i]).first_sharer = sharers[0];
  }
}

void MapIndex::CheckForRebuild(bool things_drawn_per_map) {
  std::vector<std::pair<LumpRange, WadMap*>> textmaps =
      CheckTextmapsForRebuild(things_drawn_per_map);
  auto by_begin = [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; };
  std::sort(textmaps.begin(), textmaps.end(), by_begin);
  for (std::size_t i = 1; i < textmaps.size(); ++i) {
    if (textmaps[i - 1].first.Overlaps(textmaps[i].first)) {
      throw FileError::Damaged(FileFormat::kWad, directory_.Path(),
                               "the map lumps of " + Describe(*textmaps[i - 1].second) + " and " +
                                   Describe(*textmaps[i].second) + " share bytes");
    }
  }
  NoteTextmapsSharingBytes(textmaps);
}

std::vector<std::pair<LumpRange, WadMap*>> MapIndex::CheckTextmapsForRebuild(
    bool things_drawn_per_map) {
  // A TEXTMAP that covers the header or the directory, or two that share
  // bytes, would make a rebuilt file read differently from the one the walk
  // planned on; so would a THINGS lump drawn at each of the maps that share
  // it, as each draws over the original's records.
  std::vector<std::pair<LumpRange, WadMap*>> textmaps;
  for (WadMap& map : maps_) {
    if (map.format != MapFormat::kUdmf) {
      const WadMap& first = maps_[static_cast<std::size_t>(map.first_sharer)];
      if (things_drawn_per_map && &first != &map && !map.damaged()) {
        throw FileError::Damaged(
            FileFormat::kWad, directory_.Path(),
            "the map lumps of " + Describe(first) + " and " + Describe(map) + " share bytes");
      }
      continue;
    }
    const LumpRange range = directory_.Range(map.entry);
    const std::int32_t size = directory_.LumpSize(map.entry);
    // One that is not wholly inside the file is left alone, whatever lies
    // after its offset: no engine reads it, and a rebuild writes the header
    // and the directory anew. Below it is judged as any other lump.
    const ExtentFit fit = directory_.Fit(static_cast<std::size_t>(map.entry));
    if (size > 0 && fit != ExtentFit::kInside) {
      Note(map, fit == ExtentFit::kNegativeOffset ? LumpDamage::kNegativeOffset
                                                  : LumpDamage::kPastTheEnd);
      continue;
    }
    if (range.Overlaps(HeaderRange()) || range.Overlaps(DirectoryRange())) {
      throw FileError::Damaged(
          FileFormat::kWad, directory_.Path(),
          "the map lump of " + Describe(map) + " overlaps the header or the directory");
    }
    if (!range.empty()) textmaps.push_back({range, &map});
  }
  return textmaps;
}

void MapIndex::NoteTextmapsSharingBytes(std::vector<std::pair<LumpRange, WadMap*>>& textmaps) {
  // A TEXTMAP that shares its bytes with any other lump cannot change length
  // without changing that lump too; nor can any, where a lump lies over the
  // header or the directory, which a rebuild writes anew. No two TEXTMAPs
  // overlap, so they end in the order they start.
  std::erase_if(textmaps, [](const auto& t) { return t.second->damaged(); });
  if (textmaps.empty()) return;
  const LumpRange header = HeaderRange();
  const LumpRange directory = DirectoryRange();
  std::size_t next_map = 0;
  for (std::int32_t i = 0; i < directory_.entry_count(); ++i) {
    const LumpRange range = directory_.Range(i);
    // A TEXTMAP past the end is a lump like any other here.
    if (next_map < maps_.size() && maps_[next_map].entry == i) {
      if (maps_[next_map++].format == MapFormat::kUdmf &&
          (directory_.LumpSize(i) == 0 || directory_.WholeInFile(i))) {
        continue;
      }
    }
    if (range.empty()) continue;
    if (directory_.WholeInFile(i) && (range.Overlaps(header) || range.Overlaps(directory))) {
      const LumpDamage damage = range.Overlaps(header) ? LumpDamage::kLumpOverTheHeader
                                                       : LumpDamage::kLumpOverTheDirectory;
      for (const auto& textmap : textmaps) Note(*textmap.second, damage, i);
    }
    auto it = std::lower_bound(textmaps.begin(), textmaps.end(), range.end,
                               [](const auto& t, std::int64_t end) { return t.first.begin < end; });
    while (it != textmaps.begin()) {
      --it;
      if (it->first.end <= range.begin) break;
      Note(*it->second, LumpDamage::kSharesBytes, i);
    }
  }
}

std::string MapIndex::Damage(const WadMap& map) const {
  const std::string lump = map.format == MapFormat::kUdmf ? "its TEXTMAP" : "its THINGS lump";
  auto other_lump = [&] {
    return "the lump " + PrintableLumpName(directory_.Name(map.damage_entry));
  };
  switch (map.damage) {
    case LumpDamage::kNone:
      return {};
    case LumpDamage::kNegativeOffset:
      return lump + " has a negative offset";
    case LumpDamage::kNegativeSize:
      return lump + " has a negative size";
    case LumpDamage::kPastTheEnd:
      return lump + " reaches past the end of the file";
    case LumpDamage::kOverTheHeader:
      return lump + " lies over the header";
    case LumpDamage::kOverTheDirectory:
      return lump + " lies over the directory";
    case LumpDamage::kSharesBytes:
      return lump + " shares bytes with " + other_lump();
    case LumpDamage::kSharedAcrossFormats: {
      const WadMap& other = maps_[static_cast<std::size_t>(map.damage_entry)];
      return lump + " is also that of " + MarkerOf(other) + ", a " +
             std::string(MapFormatName(other.format)) + "-format map";
    }
    case LumpDamage::kLumpOverTheHeader:
      return lump + " cannot change length, as " + other_lump() + " lies over the header";
    case LumpDamage::kLumpOverTheDirectory:
      return lump + " cannot change length, as " + other_lump() + " lies over the directory";
  }
  return {};
}

}  // namespace morvane
