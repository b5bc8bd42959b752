#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/random_access_file.h"
#include "things/games.h"
#include "wad/wad_format.h"

namespace morvane {

// [begin, end) of a lump clipped to the file; empty when no byte of it is in
// the file.
struct LumpRange {
  std::int64_t begin = 0;
  std::int64_t end = 0;

  bool empty() const { return end <= begin; }
  std::int64_t size() const { return empty() ? 0 : end - begin; }
  bool Overlaps(const LumpRange& other) const {
    return !empty() && !other.empty() && begin < other.end && other.begin < end;
  }
};

// A map of the directory: its THINGS or TEXTMAP entry, and how its things are
// stored, judged once by the lumps that follow a THINGS entry.
struct WadMap {
  std::int32_t entry = 0;
  MapFormat format = MapFormat::kDoom;
};

// The header and the directory of one WAD file, read once and checked against
// the file, and the maps they hold. Every pass of the walk indexes it.
//
// The walk rewrites THINGS lumps in place, and a lump may lie over the
// directory itself: Overwritten() brings the entries it lands on up to date,
// so that the entries after the map being walked read as the file now holds
// them, and the maps after it are looked for again as the walk reaches them,
// just as a walk that read each entry from the file when it came to it.
class WadDirectory {
 public:
  // Reads the header and the directory. Throws FileError: kOpen for a file
  // larger than a WAD's offsets can reach, kDamaged for a header or a
  // directory that does not fit in the file, or for a file with a TEXTMAP
  // that holds more maps than a rebuild keeps notes on.
  explicit WadDirectory(RandomAccessFile& file);

  std::int64_t file_size() const { return file_size_; }
  std::int32_t offset() const { return offset_; }  // of the directory in the file
  std::int32_t entry_count() const { return static_cast<std::int32_t>(entries_.size()); }

  std::int32_t LumpOffset(std::int32_t entry) const {
    return entries_[Index(entry)].lump_offset.get();
  }
  std::int32_t LumpSize(std::int32_t entry) const { return entries_[Index(entry)].lump_size.get(); }
  // All eight bytes of the entry's name.
  std::string_view Name(std::int32_t entry) const {
    const auto& name = entries_[Index(entry)].name;
    return {name.data(), name.size()};
  }
  LumpRange Range(std::int32_t entry) const;
  const RawDirectoryEntry& Raw(std::int32_t entry) const { return entries_[Index(entry)]; }

  // The maps in directory order: the `n`th, or null past the last.
  const WadMap* Map(std::size_t n);
  // THINGS and TEXTMAP entries, as the directory was read.
  std::int64_t maps_in_file() const { return maps_in_file_; }
  bool has_textmap() const { return has_textmap_; }
  // The last entry named UMAPINFO, the one engines find.
  std::optional<std::int32_t> umapinfo() const { return umapinfo_; }
  // The entries that may redefine things (DEHACKED, MAPINFO, ZMAPINFO,
  // DECORATE, ZSCRIPT, in any case), in directory order, as engines read
  // every one of them.
  const std::vector<std::int32_t>& patch_lumps() const { return patch_lumps_; }

  // The map's name for a report: the entry before its lump, as printable text.
  std::string MarkerOf(const WadMap& map) const;
  // "MAP01 (entry 1)", or "entry 0" for a map without a marker.
  std::string Describe(const WadMap& map) const;

  // What a rebuild needs of a file with a TEXTMAP: no two maps' lumps share
  // bytes, and none covers the header or the directory (else FileError
  // kDamaged), as the rebuilt file would read otherwise than the walk
  // planned. A TEXTMAP that reaches past the end of the file, or shares
  // bytes with any other lump, cannot change length: it is noted damaged.
  void CheckForRebuild();
  // Why the TEXTMAP of `map` cannot be rewritten, or "".
  std::string_view Damage(const WadMap& map) const;

  // `bytes` were just written at `offset` while the walk was at map `walked`:
  // the entries after that map's read as the file now does.
  void Overwritten(std::int64_t offset, std::span<const std::byte> bytes, std::size_t walked);

 private:
  static std::size_t Index(std::int32_t entry) { return static_cast<std::size_t>(entry); }
  // Looks for maps from entry `from` on, up to the first one found, or all
  // of them when `all`.
  void FindMaps(std::int32_t from, bool all);
  MapFormat FormatOf(std::int32_t things_entry) const;

  std::string path_;
  std::int64_t file_size_ = 0;
  std::int32_t offset_ = 0;
  std::vector<RawDirectoryEntry> entries_;
  std::vector<WadMap> maps_;
  // Entries from here on have not been looked at for maps since they last
  // changed; maps_ holds every map before it.
  std::int32_t unsearched_ = 0;
  std::int64_t maps_in_file_ = 0;
  bool has_textmap_ = false;
  std::optional<std::int32_t> umapinfo_;
  std::vector<std::int32_t> patch_lumps_;
  std::map<std::int32_t, std::string> damage_;  // by entry
};

}  // namespace morvane
