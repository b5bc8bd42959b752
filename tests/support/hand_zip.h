#pragma once

// ZIP archives put together record by record, of stored entries, in the
// shapes no zip tool writes: several directories, a directory that lists an
// entry twice, a name with a NUL byte, ZIP64 records, bytes after the end.

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace morvane::testing {

inline std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xffffffffu;
  for (const char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void Put64(Bytes& out, std::uint64_t v) {
  Put32(out, static_cast<std::uint32_t>(v));
  Put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline void PutText(Bytes& out, const std::string& text) {
  const Bytes bytes = BytesOf(text);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

class HandZip {
 public:
  struct Extra {
    std::uint16_t id;
    std::string data;
  };

  // A local header and its data, stored, at the end; gives its number.
  std::size_t Add(const std::string& name, const std::string& data,
                  const std::vector<Extra>& extra = {}) {
    locals_.push_back({bytes.size(), name, data, extra});
    Put32(bytes, 0x04034b50);
    Put16(bytes, 20);      // version needed
    Put16(bytes, 0);       // flags
    Put16(bytes, 0);       // stored
    Put16(bytes, 0);       // time
    Put16(bytes, 0x0021);  // 1 January 1980
    Put32(bytes, Crc32(data));
    Put32(bytes, static_cast<std::uint32_t>(data.size()));
    Put32(bytes, static_cast<std::uint32_t>(data.size()));
    Put16(bytes, static_cast<std::uint16_t>(name.size()));
    Put16(bytes, static_cast<std::uint16_t>(ExtraBytes(extra).size()));
    PutText(bytes, name);
    const Bytes fields = ExtraBytes(extra);
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    PutText(bytes, data);
    return locals_.size() - 1;
  }

  // A directory of the entries `which` names, in that order (one may come
  // twice), at the end, then its end record. With `zip64`, each record's
  // sizes and offset, and the end record's fields, hold all ones and the
  // ZIP64 field and records hold the values.
  void Directory(const std::vector<std::size_t>& which, const std::string& comment = {},
                 bool zip64 = false) {
    const std::size_t start = bytes.size();
    for (const std::size_t i : which) {
      const Local& local = locals_[i];
      std::vector<Extra> extra = local.extra;
      if (zip64) {
        Bytes field;
        Put64(field, local.data.size());
        Put64(field, local.data.size());
        Put64(field, local.offset);
        extra.insert(extra.begin(), {0x0001, TextOf(field)});
      }
      const Bytes fields = ExtraBytes(extra);
      const auto all = [&](std::uint64_t v) { return zip64 ? 0xffffffffu : std::uint32_t(v); };
      Put32(bytes, 0x02014b50);
      Put16(bytes, 0x031e);  // made on Unix
      Put16(bytes, zip64 ? 45 : 20);
      Put16(bytes, 0);
      Put16(bytes, 0);
      Put16(bytes, 0);
      Put16(bytes, 0x0021);
      Put32(bytes, Crc32(local.data));
      Put32(bytes, all(local.data.size()));
      Put32(bytes, all(local.data.size()));
      Put16(bytes, static_cast<std::uint16_t>(local.name.size()));
      Put16(bytes, static_cast<std::uint16_t>(fields.size()));
      Put16(bytes, 0);  // no comment
      Put16(bytes, 0);  // disk
      Put16(bytes, 0);
      Put32(bytes, 0100644u << 16);
      Put32(bytes, all(local.offset));
      PutText(bytes, local.name);
      bytes.insert(bytes.end(), fields.begin(), fields.end());
    }
    const std::size_t size = bytes.size() - start;
    if (zip64) {
      const std::size_t record = bytes.size();
      Put32(bytes, 0x06064b50);
      Put64(bytes, 44);
      Put16(bytes, 0x031e);
      Put16(bytes, 45);
      Put32(bytes, 0);
      Put32(bytes, 0);
      Put64(bytes, which.size());
      Put64(bytes, which.size());
      Put64(bytes, size);
      Put64(bytes, start);
      Put32(bytes, 0x07064b50);
      Put32(bytes, 0);
      Put64(bytes, record);
      Put32(bytes, 1);
    }
    Put32(bytes, 0x06054b50);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, zip64 ? 0xffff : static_cast<std::uint16_t>(which.size()));
    Put16(bytes, zip64 ? 0xffff : static_cast<std::uint16_t>(which.size()));
    Put32(bytes, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(size));
    Put32(bytes, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(start));
    Put16(bytes, static_cast<std::uint16_t>(comment.size()));
    PutText(bytes, comment);
  }

  // Where entry `i`'s local header starts.
  std::size_t LocalOffset(std::size_t i) const { return locals_[i].offset; }

  Bytes bytes;

 private:
  struct Local {
    std::size_t offset;
    std::string name;
    std::string data;
    std::vector<Extra> extra;
  };
  static Bytes ExtraBytes(const std::vector<Extra>& extra) {
    Bytes out;
    for (const Extra& field : extra) {
      Put16(out, field.id);
      Put16(out, static_cast<std::uint16_t>(field.data.size()));
      PutText(out, field.data);
    }
    return out;
  }
  std::vector<Local> locals_;
};

}  // namespace morvane::testing
