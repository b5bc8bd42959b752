/*
 * Gathers maps from any number of WADs into one new PWAD, in two stages. Add walks one WAD's maps
 * and appends the lumps of each changed one to a scratch file, noting name, place and size in
 * lumps_ and each map's run of lumps in maps_. Finish then drops the maps that a later one of the
 * same name replaces, works out the whole layout before it writes, and copies the rest out behind
 * the record. The running count walked_ ties the two stages together, so it covers unchanged maps
 * as well.
 */
#include "wad/pwad_builder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/file_copy.h"
#include "io/file_error.h"
#include "wad/opened_wad.h"

namespace morvane {
namespace {

// Directory entries written at a time.
constexpr std::size_t kEntriesPerWrite = 4096;

// Pads a short name with zeros and cuts a long one. A name that fills the field has no zero at its
// end, so the result is not a C string.
std::array<char, kLumpNameSize> LumpName(std::string_view name) {
  std::array<char, kLumpNameSize> raw{};
  std::memcpy(raw.data(), name.data(), std::min(name.size(), raw.size()));
  return raw;
}

}  // namespace

PwadBuilder::PwadBuilder(
    FileStore& store, std::function<void()> check_stop,
    std::function<void(const std::string& entry, const std::string& note)> note)
    : store_(store), check_stop_(std::move(check_stop)), note_(std::move(note)) {}

PwadBuilder::~PwadBuilder() = default;

void PwadBuilder::Add(RandomAccessFile& wad, const std::string& where,
                      const std::vector<WalkedMap>& maps) {
  if (maps.empty()) return;
  const OpenedWad opened(wad, where);
  // The walk's maps are paired with the reopened WAD's by position alone, so a different count
  // would put lumps under the wrong names. Nothing of this WAD has been gathered yet when this
  // throws.
  if (opened.maps.maps_in_file() != std::ssize(maps)) {
    throw FileError(FileError::Kind::kRead, wad.Path(),
                    "The file changed while it was being rewritten");
  }
  for (std::size_t n = 0; n < maps.size(); ++n) {
    const WalkedMap& map = maps[n];
    // Noted for unchanged maps too: with a changed MAP01 at place 0 and an unchanged one at place
    // 5, the name points to 5 and Finish drops the one gathered at 0.
    last_of_name_[map.marker] = walked_;
    if (map.changed) {
      // A map needs a marker that is a lump's name.
      if (map.marker.empty() || map.marker.size() > kLumpNameSize) {
        note_(where, (map.marker.empty() ? "a map with no marker"
                                         : "the map " + map.marker +
                                               ", whose name is longer "
                                               "than a lump's,") +
                         " cannot go into the PWAD; left out");
      } else {
        AddMap(wad, opened, n, map.marker);
      }
    }
    ++walked_;
  }
}

void PwadBuilder::AddMap(RandomAccessFile& wad, const OpenedWad& opened, std::size_t n,
                         const std::string& marker) {
  // Never null here, since Add has checked that the WAD has as many maps as the walk told of.
  const WadMap& map = *opened.maps.Map(n);
  const WadDirectory& directory = opened.directory;
  const auto [first, end] = opened.maps.LumpsOf(map);
  // Add raises walked_ only after this returns, so it is still this map's own place. The lump
  // count is filled in once the copies are made.
  Gathered gathered{walked_, marker, lumps_.size(), 0};
  // The marker takes the map's name, which an archive's maps/NAME.wad gives
  // where the WAD's own marker may say otherwise, or it has none.
  if (first == map.entry) Copy(wad, 0, 0, LumpName(marker));
  for (std::int32_t entry = first; entry < end; ++entry) {
    // Only the bytes the file has: a lump that reaches past its end goes in
    // with those.
    const LumpRange range = directory.Range(entry);
    // Only a real marker is renamed. Where the map has none, its first entry is the THINGS or
    // TEXTMAP lump itself and must keep its name.
    const std::array<char, kLumpNameSize> name =
        entry == first && first != map.entry ? LumpName(marker) : directory.Raw(entry).name;
    Copy(wad, range.begin, static_cast<std::int32_t>(range.size()), name);
  }
  gathered.lump_count = lumps_.size() - gathered.first_lump;
  maps_.push_back(std::move(gathered));
}

// Appends one lump to the scratch file and lists it. An empty lump is listed without touching the
// file, so scratch_ stays null until some lump has bytes.
void PwadBuilder::Copy(RandomAccessFile& from, std::int64_t offset, std::int32_t size,
                       std::array<char, kLumpNameSize> name) {
  if (size > 0) {
    if (!scratch_) scratch_ = store_.CreateScratch();
    CopyRange(from, offset, size, *scratch_, scratch_size_, check_stop_);
  }
  // The offset is the end of the scratch data before this lump: sizes 10, 0 and 20 are listed at
  // 0, 10 and 10.
  lumps_.push_back({name, scratch_size_, size});
  scratch_size_ += size;
}

std::unique_ptr<ReplacementFile> PwadBuilder::Finish(std::string_view record) {
  std::vector<const Gathered*> kept;
  // Both totals start with the record lump, which has a directory entry even when it is empty.
  std::int64_t data_size = static_cast<std::int64_t>(record.size());
  std::int64_t entries = 1;
  for (const Gathered& map : maps_) {
    // The lookup cannot fail, as Add notes the name before it gathers the map.
    if (last_of_name_.at(map.marker) != map.walked) continue;
    kept.push_back(&map);
    entries += static_cast<std::int64_t>(map.lump_count);
    for (std::size_t i = 0; i < map.lump_count; ++i) data_size += lumps_[map.first_lump + i].size;
  }
  if (kept.empty()) return nullptr;
  const auto header_size = static_cast<std::int64_t>(sizeof(RawWadHeader));
  // The data lies between header and directory. With a 12-byte header, 16-byte entries, a 100-byte
  // record and one map of 11 lumps holding 5000 bytes, the directory starts at 5112 and its 12
  // entries end the file at 5304.
  const std::int64_t directory_offset = header_size + data_size;
  const std::int64_t total =
      directory_offset + entries * static_cast<std::int64_t>(sizeof(RawDirectoryEntry));
  std::unique_ptr<ReplacementFile> out = store_.CreateReplacement();
  // Checked before the first write, because offsets, sizes and the entry count all go into 32-bit
  // fields.
  if (total > kMaxWadSize) {
    throw FileError(FileError::Kind::kWrite, out->Path(), "The PWAD would be larger than 2 GiB");
  }
  RawWadHeader header{{'P', 'W', 'A', 'D'}, {}, {}};
  header.lump_count.set(static_cast<std::int32_t>(entries));
  header.directory_offset.set(static_cast<std::int32_t>(directory_offset));
  out->WriteAt(0, std::as_bytes(std::span(&header, 1)));

  std::vector<RawDirectoryEntry> directory;
  std::int64_t at = header_size;
  std::int64_t directory_at = directory_offset;
  // Lists the lump whose data starts at `at`, then moves `at` past it, so a lump's data has to be
  // written before it is listed. Entries go out in full blocks; the remainder waits for the write
  // after the loop.
  const auto list = [&](std::array<char, kLumpNameSize> name, std::int32_t size) {
    RawDirectoryEntry& entry = directory.emplace_back();
    entry.lump_offset.set(static_cast<std::int32_t>(at));
    entry.lump_size.set(size);
    entry.name = name;
    at += size;
    if (directory.size() < kEntriesPerWrite) return;
    out->WriteAt(directory_at, std::as_bytes(std::span(directory)));
    directory_at += static_cast<std::int64_t>(directory.size() * sizeof(RawDirectoryEntry));
    directory.clear();
  };
  out->WriteAt(at, std::as_bytes(std::span(record)));
  list(LumpName(kRecordLumpName), static_cast<std::int32_t>(record.size()));
  for (const Gathered* map : kept) {
    for (std::size_t i = 0; i < map->lump_count; ++i) {
      const Lump& lump = lumps_[map->first_lump + i];
      // The size test also guards the scratch file, which does not exist if every lump gathered
      // was empty.
      if (lump.size > 0) CopyRange(*scratch_, lump.offset, lump.size, *out, at, check_stop_);
      list(lump.name, lump.size);
    }
  }
  if (!directory.empty()) out->WriteAt(directory_at, std::as_bytes(std::span(directory)));
  out->Flush();
  return out;
}

}  // namespace morvane
