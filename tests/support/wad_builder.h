#pragma once

// Builds small WAD files in memory for tests, and remembers where every thing
// type field lies so tests can check that nothing else changed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace morvane::testing {

struct DoomThing {
  std::int16_t x, y, angle;
  std::uint16_t type;
  std::int16_t flags;
};

struct HexenThing {
  std::int16_t tid, x, y, height, angle;
  std::uint16_t type;
  std::int16_t flags;
  std::uint8_t special;
  std::uint8_t args[5];
};

inline Bytes DoomThings(const std::vector<DoomThing>& things) {
  Bytes out;
  for (const DoomThing& t : things) {
    Put16(out, t.x), Put16(out, t.y), Put16(out, t.angle), Put16(out, t.type), Put16(out, t.flags);
  }
  return out;
}

inline Bytes HexenThings(const std::vector<HexenThing>& things) {
  Bytes out;
  for (const HexenThing& t : things) {
    Put16(out, t.tid), Put16(out, t.x), Put16(out, t.y), Put16(out, t.height);
    Put16(out, t.angle), Put16(out, t.type), Put16(out, t.flags);
    out.push_back(std::byte(t.special));
    for (std::uint8_t a : t.args) out.push_back(std::byte(a));
  }
  return out;
}

// Doom things with the given types and distinct, non-zero other fields, so a
// stray write anywhere in a record shows.
inline Bytes DoomThingsOfTypes(const std::vector<std::uint16_t>& types) {
  std::vector<DoomThing> things;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const auto n = static_cast<std::int16_t>(i + 1);
    things.push_back({n, static_cast<std::int16_t>(-n), static_cast<std::int16_t>(90 * n), types[i],
                      static_cast<std::int16_t>(7 + n)});
  }
  return DoomThings(things);
}

struct Lump {
  std::string name;  // up to 8 bytes, NUL-padded
  Bytes data;
  enum class Things { kNone, kDoom, kHexen } things = Things::kNone;
  // The index of another lump whose bytes this entry names too (the same
  // offset and size), as WAD optimisers share lumps; `data` is then empty.
  std::optional<std::size_t> shares;
};

class WadBuilder {
 public:
  explicit WadBuilder(std::string identification = "PWAD") : identification_(identification) {}

  WadBuilder& Add(std::string name, Bytes data = {}, Lump::Things things = Lump::Things::kNone) {
    lumps_.push_back({std::move(name), std::move(data), things, std::nullopt});
    return *this;
  }
  WadBuilder& AddDoomThings(std::string name, Bytes data) {
    return Add(std::move(name), std::move(data), Lump::Things::kDoom);
  }
  WadBuilder& AddHexenThings(std::string name, Bytes data) {
    return Add(std::move(name), std::move(data), Lump::Things::kHexen);
  }
  // An entry that names the bytes of the lump at `index`, before or after it.
  WadBuilder& AddSharing(std::string name, std::size_t index) {
    lumps_.push_back({std::move(name), {}, Lump::Things::kNone, index});
    return *this;
  }

  // With `directory_first` the directory follows the header, so cutting the
  // file short cuts lumps rather than the directory.
  Bytes Build(bool directory_first = false) {
    type_fields_.clear();
    lump_offsets_.clear();
    Bytes out(4);
    std::memcpy(out.data(), identification_.data(),
                std::min<std::size_t>(4, identification_.size()));
    Put32(out, static_cast<std::uint32_t>(lumps_.size()));
    Put32(out, 0);
    const std::size_t directory_size = 16 * lumps_.size();
    std::size_t data_start = directory_first ? 12 + directory_size : 12;
    std::size_t offset = data_start;
    for (const Lump& lump : lumps_) {
      lump_offsets_.push_back(offset);
      offset += lump.data.size();
    }
    const std::size_t directory_offset = directory_first ? 12 : offset;
    Set32(out, 8, static_cast<std::uint32_t>(directory_offset));
    Bytes directory;
    for (std::size_t i = 0; i < lumps_.size(); ++i) {
      const std::size_t named = lumps_[i].shares.value_or(i);
      Put32(directory, static_cast<std::uint32_t>(lump_offsets_.at(named)));
      Put32(directory, static_cast<std::uint32_t>(lumps_.at(named).data.size()));
      char name[8] = {};
      std::memcpy(name, lumps_[i].name.data(), std::min<std::size_t>(8, lumps_[i].name.size()));
      for (char c : name) directory.push_back(std::byte(c));
    }
    if (directory_first) out.insert(out.end(), directory.begin(), directory.end());
    for (std::size_t i = 0; i < lumps_.size(); ++i) {
      const Lump& lump = lumps_[i];
      out.insert(out.end(), lump.data.begin(), lump.data.end());
      if (lump.things == Lump::Things::kNone) continue;
      const std::size_t record = lump.things == Lump::Things::kDoom ? 10 : 20;
      const std::size_t type_at = lump.things == Lump::Things::kDoom ? 6 : 10;
      for (std::size_t r = 0; r + record <= lump.data.size(); r += record) {
        type_fields_.insert(lump_offsets_[i] + r + type_at);
      }
    }
    if (!directory_first) out.insert(out.end(), directory.begin(), directory.end());
    return out;
  }

  // The offsets of the first byte of every type field of the last Build(),
  // each once.
  const std::set<std::size_t>& type_fields() const { return type_fields_; }
  std::size_t lump_offset(std::size_t index) const {
    return lump_offsets_.at(lumps_.at(index).shares.value_or(index));
  }

 private:
  std::string identification_;
  std::vector<Lump> lumps_;
  std::set<std::size_t> type_fields_;
  std::vector<std::size_t> lump_offsets_;
};

// Offsets at which `after` differs from `before` outside the listed type
// fields (each two bytes long). Empty when only type fields changed.
inline std::vector<std::size_t> ChangesOutsideTypeFields(const Bytes& before, const Bytes& after,
                                                         const std::set<std::size_t>& fields) {
  std::vector<std::size_t> stray;
  if (before.size() != after.size()) return {before.size()};
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const bool in_field = fields.count(i) || (i > 0 && fields.count(i - 1));
    if (!in_field) stray.push_back(i);
  }
  return stray;
}

}  // namespace morvane::testing
