#include "wad/wad_directory.h"

#include <algorithm>

#include "io/file_error.h"
#include "things/patch_lumps.h"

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

WadDirectory::WadDirectory(RandomAccessFile& file) : path_(file.Path()), file_size_(file.Size()) {
  const std::string& path = path_;
  if (file_size_ > kMaxWadSize) {
    throw FileError(FileError::Kind::kOpen, path,
                    "The file is larger than 2 GiB, more than a WAD file can address");
  }
  if (file_size_ < static_cast<std::int64_t>(sizeof(RawWadHeader))) {
    throw FileError::Damaged(
        FileFormat::kWad, path,
        "it is " + std::to_string(file_size_) + " bytes long, shorter than the 12-byte WAD header");
  }
  RawWadHeader header;  // its identification is never examined
  ReadExactly(file, 0, std::as_writable_bytes(std::span(&header, 1)));
  const std::int32_t count = header.lump_count.get();
  offset_ = header.directory_offset.get();
  if (count <= 0) return;

  // Checked before anything is held: the entries take no more memory than
  // the file holds bytes.
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const std::int64_t directory_end = std::int64_t{offset_} + std::int64_t{count} * entry_size;
  if (offset_ < 0 || directory_end > file_size_) {
    throw FileError::Damaged(FileFormat::kWad, path,
                             "its directory of " + std::to_string(count) + " entries at offset " +
                                 std::to_string(offset_) + " lies outside the file (" +
                                 std::to_string(file_size_) + " bytes)");
  }
  entries_.resize(static_cast<std::size_t>(count));
  ReadExactly(file, offset_, std::as_writable_bytes(std::span(entries_)));

  for (std::int32_t i = 0; i < count; ++i) {
    const std::string_view name = Name(i);
    const bool textmap = IsTextmap(name);
    if (IsThings(name) || textmap) {
      ++maps_in_file_;
      has_textmap_ |= textmap;
    } else if (LumpNameUpToNul(name) == kUmapinfoName) {
      umapinfo_ = i;
    } else if (PatchLumpOfName(LumpNameUpToNul(name))) {
      patch_lumps_.push_back(i);
    }
  }
  if (has_textmap_ && maps_in_file_ > kMaxListedMaps) {
    throw FileError::Damaged(FileFormat::kWad, path,
                             "it holds " + std::to_string(maps_in_file_) + " maps, more than " +
                                 std::to_string(kMaxListedMaps) + " can be rebuilt");
  }
  // A rebuild needs every map at hand; an in-place walk finds them as it goes.
  if (has_textmap_) FindMaps(0, /*all=*/true);
}

LumpRange WadDirectory::Range(std::int32_t entry) const {
  return ClippedRange(LumpOffset(entry), LumpSize(entry), file_size_);
}

const WadMap* WadDirectory::Map(std::size_t n) {
  while (n >= maps_.size() && unsearched_ < entry_count()) FindMaps(unsearched_, /*all=*/false);
  return n < maps_.size() ? &maps_[n] : nullptr;
}

void WadDirectory::FindMaps(std::int32_t from, bool all) {
  for (std::int32_t i = from; i < entry_count(); ++i) {
    const std::string_view name = Name(i);
    // A TEXTMAP counts only in a file that had one when it was read: an
    // in-place walk looks for THINGS alone.
    const bool textmap = has_textmap_ && IsTextmap(name);
    if (!IsThings(name) && !textmap) continue;
    maps_.push_back({i, textmap ? MapFormat::kUdmf : FormatOf(i)});
    if (!all) {
      unsearched_ = i + 1;
      return;
    }
  }
  unsearched_ = entry_count();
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

void WadDirectory::CheckForRebuild() {
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const LumpRange header{0, static_cast<std::int64_t>(sizeof(RawWadHeader))};
  const LumpRange directory{offset_, offset_ + std::int64_t{entry_count()} * entry_size};
  auto note = [this](const WadMap& map, std::string reason) {
    damage_.try_emplace(map.entry, std::move(reason));
  };

  // Two maps' lumps that share bytes, or one that covers the header or the
  // directory, would make a rebuilt file read differently from the one the
  // walk planned on.
  std::vector<std::pair<LumpRange, const WadMap*>> ranges;
  for (const WadMap& map : maps_) {
    const LumpRange range = Range(map.entry);
    const std::int32_t size = LumpSize(map.entry);
    if (map.format == MapFormat::kUdmf && size > 0 && range.size() != size) {
      note(map, "its TEXTMAP reaches past the end of the file");
    }
    if (range.Overlaps(header) || range.Overlaps(directory)) {
      throw FileError::Damaged(
          FileFormat::kWad, path_,
          "the map lump of " + Describe(map) + " overlaps the header or the directory");
    }
    if (!range.empty()) ranges.push_back({range, &map});
  }
  auto by_begin = [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; };
  std::sort(ranges.begin(), ranges.end(), by_begin);
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i - 1].first.Overlaps(ranges[i].first)) {
      throw FileError::Damaged(FileFormat::kWad, path_,
                               "the map lumps of " + Describe(*ranges[i - 1].second) + " and " +
                                   Describe(*ranges[i].second) + " share bytes");
    }
  }

  // A TEXTMAP that shares its bytes with any other lump cannot change length
  // without changing that lump too.
  std::vector<std::pair<LumpRange, const WadMap*>> textmaps;
  for (const auto& [range, map] : ranges) {
    if (map->format == MapFormat::kUdmf && Damage(*map).empty()) textmaps.push_back({range, map});
  }
  if (textmaps.empty()) return;
  std::size_t next_map = 0;
  for (std::int32_t i = 0; i < entry_count(); ++i) {
    if (next_map < maps_.size() && maps_[next_map].entry == i) {
      ++next_map;
      continue;
    }
    const LumpRange range = Range(i);
    if (range.empty()) continue;
    auto it = std::lower_bound(textmaps.begin(), textmaps.end(), range.end,
                               [](const auto& t, std::int64_t end) { return t.first.begin < end; });
    while (it != textmaps.begin()) {
      --it;
      if (it->first.end <= range.begin) break;
      note(*it->second, "its TEXTMAP shares bytes with the lump " + PrintableLumpName(Name(i)));
    }
  }
}

std::string_view WadDirectory::Damage(const WadMap& map) const {
  const auto it = damage_.find(map.entry);
  return it != damage_.end() ? std::string_view(it->second) : std::string_view();
}

void WadDirectory::Overwritten(std::int64_t offset, std::span<const std::byte> bytes,
                               std::size_t walked) {
  // The entries up to the map's own were read before it was rewritten.
  const std::int32_t read_up_to = maps_[walked].entry;
  const auto entry_size = static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  const std::int64_t begin =
      std::max(offset, offset_ + (std::int64_t{read_up_to} + 1) * entry_size);
  const std::int64_t end = std::min(offset + static_cast<std::int64_t>(bytes.size()),
                                    offset_ + std::int64_t{entry_count()} * entry_size);
  if (begin >= end) return;
  const std::span<const std::byte> landed = bytes.subspan(static_cast<std::size_t>(begin - offset),
                                                          static_cast<std::size_t>(end - begin));
  std::ranges::copy(landed, std::as_writable_bytes(std::span(entries_))
                                .subspan(static_cast<std::size_t>(begin - offset_))
                                .begin());
  maps_.resize(walked + 1);
  unsearched_ = read_up_to + 1;
}

}  // namespace morvane
