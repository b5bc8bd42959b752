#include "wad/wad_directory.h"

#include <algorithm>
#include <array>

#include "io/file_error.h"
#include "mods/patch_lumps.h"
#include "text/lump_names.h"

namespace morvane {
namespace {

constexpr std::string_view kThingsName = "THINGS";
constexpr std::string_view kTextmapName = "TEXTMAP";
constexpr std::string_view kUmapinfoName = "UMAPINFO";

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

LumpRange ClippedRange(std::int64_t offset, std::int64_t size, std::int64_t file_size) {
  if (offset < 0 || size <= 0 || offset >= file_size) return {};
  return {offset, std::min(file_size, offset + size)};
}

}  // namespace

bool LooksLikeWadFile(RandomAccessFile& file) {
  std::array<char, 4> magic{};
  if (file.Size() < static_cast<std::int64_t>(magic.size())) return false;
  ReadExactly(file, 0, std::as_writable_bytes(std::span(magic)));
  const std::string_view identification(magic.data(), magic.size());
  return identification == "IWAD" || identification == "PWAD";
}

WadDirectory::WadDirectory(RandomAccessFile& file) : path_(file.Path()), file_size_(file.Size()) {
  const std::string& path = path_;
  if (file_size_ > kMaxWadSize) {
    throw FileError(FileError::Kind::kOpen, path,
                    "The file is larger than 2 GiB, more than a WAD file can address");
  }
  if (!LooksLikeWadFile(file)) {
    throw FileError::Damaged(FileFormat::kNone, path, "is not a WAD file");
  }
  if (file_size_ < static_cast<std::int64_t>(sizeof(RawWadHeader))) {
    throw FileError::Damaged(
        FileFormat::kWad, path,
        "it is " + std::to_string(file_size_) + " bytes long, shorter than the 12-byte WAD header");
  }
  RawWadHeader header;
  ReadExactly(file, 0, std::as_writable_bytes(std::span(&header, 1)));
  const std::int32_t count = header.lump_count.get();
  offset_ = header.directory_offset.get();
  if (count <= 0) return;

  // Checked before anything is held: the entries take no more memory than
  // the file holds bytes.
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  if (!LiesInside({offset_, std::int64_t{count} * entry_size}, file_size_)) {
    throw FileError::Damaged(FileFormat::kWad, path,
                             "its directory of " + std::to_string(count) + " entries at offset " +
                                 std::to_string(offset_) + " lies outside the file (" +
                                 std::to_string(file_size_) + " bytes)");
  }
  entries_.resize(static_cast<std::size_t>(count));
  ReadExactly(file, offset_, std::as_writable_bytes(std::span(entries_)));

  std::int64_t maps = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string_view name = Name(i);
    const bool textmap = IsTextmap(name);
    if (IsThings(name) || textmap) {
      ++maps;
      has_textmap_ |= textmap;
    } else if (LumpNameUpToNul(name) == kUmapinfoName) {
      umapinfo_ = i;
    } else if (PatchLumpOfName(LumpNameUpToNul(name))) {
      patch_lumps_.push_back(i);
    }
  }
  if (has_textmap_ && maps > kMaxListedMaps) {
    throw FileError::Damaged(FileFormat::kWad, path,
                             "it holds " + std::to_string(maps) + " maps, more than " +
                                 std::to_string(kMaxListedMaps) + " can be rebuilt");
  }
  FindMaps();
  CheckThingsLumps();
}

LumpRange WadDirectory::Range(std::int32_t entry) const {
  return ClippedRange(LumpOffset(entry), LumpSize(entry), file_size_);
}

void WadDirectory::FindMaps() {
  for (std::int32_t i = 0; i < entry_count(); ++i) {
    const std::string_view name = Name(i);
    // A TEXTMAP counts only in a file that has one: an in-place walk looks
    // for THINGS alone.
    const bool textmap = has_textmap_ && IsTextmap(name);
    if (!IsThings(name) && !textmap) continue;
    const auto n = static_cast<std::int32_t>(maps_.size());
    maps_.push_back({i, textmap ? MapFormat::kUdmf : FormatOf(i), n, -1});
  }
}

MapFormat WadDirectory::FormatOf(std::int32_t things_entry) const {
  const std::int64_t last = std::min<std::int64_t>(
      entry_count(), std::int64_t{things_entry} + 1 + std::ssize(kMapLumpNames));
  for (std::int64_t j = things_entry + 1; j < last; ++j) {
    const std::string_view name = LumpNameUpToNul(Name(static_cast<std::int32_t>(j)));
    if (!IsMapLumpName(name)) break;
    if (name == "BEHAVIOR") return MapFormat::kHexen;
  }
  return MapFormat::kDoom;
}

std::string WadDirectory::MarkerOf(const WadMap& map) const {
  return map.entry > 0 ? PrintableLumpName(Name(map.entry - 1)) : std::string();
}

std::string WadDirectory::Describe(const WadMap& map) const {
  const std::string marker = MarkerOf(map);
  const std::string entry = "entry " + std::to_string(map.entry);
  return marker.empty() ? entry : marker + " (" + entry + ")";
}

void WadDirectory::CheckThingsLumps() {
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const LumpRange header{0, static_cast<std::int64_t>(sizeof(RawWadHeader))};
  const LumpRange directory{offset_, offset_ + std::int64_t{entry_count()} * entry_size};
  auto is_things = [](const WadMap& map) { return map.format != MapFormat::kUdmf; };

  // Every lump with bytes, wholly inside the file, by where it starts; a
  // THINGS lump carries its map.
  struct Span {
    LumpRange range;
    std::int32_t entry;
    std::int32_t whole_things;  // its map's place in the list, or -1
  };
  std::vector<Span> spans;
  spans.reserve(entries_.size());
  std::size_t next_map = 0;
  for (std::int32_t i = 0; i < entry_count(); ++i) {
    std::int32_t map = -1;
    if (next_map < maps_.size() && maps_[next_map].entry == i) {
      if (is_things(maps_[next_map])) {
        WadMap& things = maps_[next_map];
        const ExtentFit fit = Fit(i);
        if (fit == ExtentFit::kNegativeOffset) {
          Note(things, LumpDamage::kNegativeOffset);
        } else if (fit == ExtentFit::kNegativeSize) {
          Note(things, LumpDamage::kNegativeSize);
        } else if (fit == ExtentFit::kPastTheEnd) {
          Note(things, LumpDamage::kPastTheEnd);
        } else {
          if (Range(i).Overlaps(header)) {
            Note(things, LumpDamage::kOverTheHeader);
          } else if (Range(i).Overlaps(directory)) {
            Note(things, LumpDamage::kOverTheDirectory);
          }
          map = static_cast<std::int32_t>(next_map);
        }
      }
      ++next_map;
    }
    // A lump that reaches past the end of the file has no bytes an engine
    // could read, so none that it shares.
    if (WholeInFile(i)) spans.push_back({Range(i), i, map});
  }
  auto by_place = [](const Span& a, const Span& b) {
    if (a.range.begin != b.range.begin) return a.range.begin < b.range.begin;
    if (a.range.end != b.range.end) return a.range.end < b.range.end;
    return a.entry < b.entry;
  };
  // Most files lay their lumps out in directory order.
  if (!std::is_sorted(spans.begin(), spans.end(), by_place)) {
    std::sort(spans.begin(), spans.end(), by_place);
  }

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
      if (other >= 0) {
        for (std::size_t i = first; i < last; ++i) {
          if (spans[i].whole_things >= 0) {
            Note(MapAt(spans[i].whole_things), LumpDamage::kSharesBytes, other);
          }
        }
      } else {
        sharers.clear();
        for (std::size_t i = first; i < last; ++i) {
          if (spans[i].whole_things >= 0) sharers.push_back(spans[i].whole_things);
        }
        ShareThingsLump(sharers);
      }
    }
    if (range.end > furthest_end) {
      furthest_end = range.end;
      furthest = spans[first].entry;
    }
    first = last;
  }
}

void WadDirectory::ShareThingsLump(std::span<const std::int32_t> sharers) {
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

void WadDirectory::CheckForRebuild(bool things_drawn_per_map) {
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const LumpRange header{0, static_cast<std::int64_t>(sizeof(RawWadHeader))};
  const LumpRange directory{offset_, offset_ + std::int64_t{entry_count()} * entry_size};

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
            FileFormat::kWad, path_,
            "the map lumps of " + Describe(first) + " and " + Describe(map) + " share bytes");
      }
      continue;
    }
    const LumpRange range = Range(map.entry);
    const std::int32_t size = LumpSize(map.entry);
    // One that is not wholly inside the file is left alone, whatever lies
    // after its offset: no engine reads it, and a rebuild writes the header
    // and the directory anew. Below it is judged as any other lump.
    if (size > 0 && Fit(map.entry) != ExtentFit::kInside) {
      Note(map, Fit(map.entry) == ExtentFit::kNegativeOffset ? LumpDamage::kNegativeOffset
                                                             : LumpDamage::kPastTheEnd);
      continue;
    }
    if (range.Overlaps(header) || range.Overlaps(directory)) {
      throw FileError::Damaged(
          FileFormat::kWad, path_,
          "the map lump of " + Describe(map) + " overlaps the header or the directory");
    }
    if (!range.empty()) textmaps.push_back({range, &map});
  }
  auto by_begin = [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; };
  std::sort(textmaps.begin(), textmaps.end(), by_begin);
  for (std::size_t i = 1; i < textmaps.size(); ++i) {
    if (textmaps[i - 1].first.Overlaps(textmaps[i].first)) {
      throw FileError::Damaged(FileFormat::kWad, path_,
                               "the map lumps of " + Describe(*textmaps[i - 1].second) + " and " +
                                   Describe(*textmaps[i].second) + " share bytes");
    }
  }

  // A TEXTMAP that shares its bytes with any other lump cannot change length
  // without changing that lump too; nor can any, where a lump lies over the
  // header or the directory, which a rebuild writes anew. No two TEXTMAPs
  // overlap, so they end in the order they start.
  std::erase_if(textmaps, [](const auto& t) { return t.second->damaged(); });
  if (textmaps.empty()) return;
  std::size_t next_map = 0;
  for (std::int32_t i = 0; i < entry_count(); ++i) {
    const LumpRange range = Range(i);
    // A TEXTMAP past the end is a lump like any other here.
    if (next_map < maps_.size() && maps_[next_map].entry == i) {
      if (maps_[next_map++].format == MapFormat::kUdmf && (LumpSize(i) == 0 || WholeInFile(i))) {
        continue;
      }
    }
    if (range.empty()) continue;
    if (WholeInFile(i) && (range.Overlaps(header) || range.Overlaps(directory))) {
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

std::string WadDirectory::Damage(const WadMap& map) const {
  const std::string lump = map.format == MapFormat::kUdmf ? "its TEXTMAP" : "its THINGS lump";
  auto other_lump = [&] { return "the lump " + PrintableLumpName(Name(map.damage_entry)); };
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
