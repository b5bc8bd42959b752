#pragma once

// Builds small ZIP archives in memory with libzip itself, and reads back what
// an archive holds entry by entry, raw bytes included, for tests to compare.

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace morvane::testing {

struct ZipExtraField {
  std::uint16_t id = 0;
  std::string data;
  zip_flags_t where = ZIP_FL_CENTRAL | ZIP_FL_LOCAL;
  friend bool operator==(const ZipExtraField&, const ZipExtraField&) = default;
};

struct ZipEntryDraft {
  std::string name = {};
  std::string data = {};
  zip_int32_t method = ZIP_CM_DEFLATE;
  std::string comment = {};
  std::vector<ZipExtraField> extra_fields = {};
  std::time_t mtime = 0;  // 0: libzip's choice
  std::uint8_t opsys = ZIP_OPSYS_UNIX;
  std::uint32_t attributes = 0100644u << 16;
  zip_uint16_t encryption = ZIP_EM_NONE;
};

inline void ZipCheck(bool ok, zip_t* zip, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + zip_strerror(zip));
}

// A local time, as a ZIP entry stores it: to the even second.
inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Gives entry `index` of a built archive the name `name`, of the length its
// own has, in its central and its local header: libzip itself would refuse a
// name that another entry has.
inline void SetEntryName(Bytes& zip, std::size_t index, const std::string& name) {
  std::size_t end = zip.size() - 22;
  while (Get32(zip, end) != 0x06054b50) {
    if (end == 0) throw std::logic_error("no end record");
    --end;
  }
  std::size_t central = Get32(zip, end + 16);
  for (std::size_t i = 0; i < index; ++i) {
    central += 46 + Get16(zip, central + 28) + Get16(zip, central + 30) + Get16(zip, central + 32);
  }
  const std::size_t local = Get32(zip, central + 42);
  if (Get16(zip, central + 28) != name.size() || Get16(zip, local + 26) != name.size()) {
    throw std::logic_error("a new name must be as long as the old");
  }
  std::memcpy(zip.data() + central + 46, name.data(), name.size());
  std::memcpy(zip.data() + local + 30, name.data(), name.size());
}

// An archive of `entries`, in that order. Two files may share a name: the
// later is added under a name of its own, of the same length, then renamed.
inline Bytes BuildZip(const std::vector<ZipEntryDraft>& entries, const std::string& comment = {}) {
  std::vector<std::string> names;
  std::vector<std::pair<std::size_t, std::string>> shared;
  for (const ZipEntryDraft& draft : entries) {
    std::string name = draft.name;
    for (char c = 'A'; std::find(names.begin(), names.end(), name) != names.end(); ++c) {
      if (name.empty() || name.back() == '/' || c > 'Z') throw std::logic_error("cannot share");
      name.back() = c;
    }
    if (name != draft.name) shared.emplace_back(names.size(), draft.name);
    names.push_back(name);
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw std::runtime_error("no buffer");
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw std::runtime_error(zip_error_strerror(&error));
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const ZipEntryDraft& draft = entries[n];
    zip_int64_t index;
    if (!draft.name.empty() && draft.name.back() == '/') {
      index = zip_dir_add(zip, draft.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* data = zip_source_buffer(zip, draft.data.data(), draft.data.size(), 0);
      index = zip_file_add(zip, names[n].c_str(), data, ZIP_FL_ENC_UTF_8);
    }
    ZipCheck(index >= 0, zip, "add");
    const auto i = static_cast<zip_uint64_t>(index);
    ZipCheck(zip_set_file_compression(zip, i, draft.method, 0) == 0, zip, "compression");
    if (!draft.comment.empty()) {
      ZipCheck(zip_file_set_comment(zip, i, draft.comment.data(),
                                    static_cast<zip_uint16_t>(draft.comment.size()), 0) == 0,
               zip, "comment");
    }
    for (const ZipExtraField& field : draft.extra_fields) {
      ZipCheck(
          zip_file_extra_field_set(zip, i, field.id, ZIP_EXTRA_FIELD_NEW,
                                   reinterpret_cast<const zip_uint8_t*>(field.data.data()),
                                   static_cast<zip_uint16_t>(field.data.size()), field.where) == 0,
          zip, "extra field");
    }
    if (draft.mtime != 0) ZipCheck(zip_file_set_mtime(zip, i, draft.mtime, 0) == 0, zip, "mtime");
    ZipCheck(zip_file_set_external_attributes(zip, i, 0, draft.opsys, draft.attributes) == 0, zip,
             "attributes");
    if (draft.encryption != ZIP_EM_NONE) {
      ZipCheck(zip_file_set_encryption(zip, i, draft.encryption, "secret") == 0, zip, "encryption");
    }
  }
  if (!comment.empty()) {
    ZipCheck(zip_set_archive_comment(zip, comment.data(),
                                     static_cast<zip_uint16_t>(comment.size())) == 0,
             zip, "archive comment");
  }
  ZipCheck(zip_close(zip) == 0, zip, "close");
  zip_stat_t stat;
  zip_source_stat(buffer, &stat);
  Bytes out(static_cast<std::size_t>(stat.size));
  zip_source_open(buffer);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  for (const auto& [index, name] : shared) SetEntryName(out, index, name);
  return out;
}

// An archive with no entries: the end record alone (libzip writes none).
inline Bytes EmptyZip(const std::string& comment = {}) {
  Bytes out(22);
  const char magic[] = "PK\5\6";
  std::memcpy(out.data(), magic, 4);
  out[20] = std::byte(comment.size() & 0xff);
  out[21] = std::byte(comment.size() >> 8);
  for (char c : comment) out.push_back(std::byte(c));
  return out;
}

// What one entry of an archive holds, as libzip reads it back.
struct ZipEntryView {
  std::string name;
  std::string raw;   // the stored, compressed bytes
  std::string data;  // uncompressed; empty when it cannot be read
  zip_int32_t method = 0;
  std::uint32_t crc = 0;
  std::time_t mtime = 0;
  std::string comment;
  std::vector<ZipExtraField> extra_fields;
  std::uint8_t opsys = 0;
  std::uint32_t attributes = 0;
  friend bool operator==(const ZipEntryView&, const ZipEntryView&) = default;
};

struct ZipView {
  std::string comment;
  std::vector<ZipEntryView> entries;
};

inline std::string ReadAll(zip_file_t* file) {
  std::string out;
  char block[4096];
  zip_int64_t got;
  while ((got = zip_fread(file, block, sizeof block)) > 0) out.append(block, std::size_t(got));
  zip_fclose(file);
  return out;
}

inline ZipView ViewZip(const Bytes& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  auto open = [&](int flags) {
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, flags, &error);
    if (zip == nullptr) zip_source_free(source);
    return zip;
  };
  zip_t* zip = open(ZIP_RDONLY | ZIP_CHECKCONS);
  // The checked open refuses a name two entries share only once their local
  // headers have passed.
  if (zip == nullptr && zip_error_code_zip(&error) == ZIP_ER_EXISTS) {
    zip_error_fini(&error);
    zip_error_init(&error);
    zip = open(ZIP_RDONLY);
  }
  if (zip == nullptr) {
    throw std::runtime_error(std::string("not an archive: ") + zip_error_strerror(&error));
  }
  ZipView view;
  int length = 0;
  if (const char* comment = zip_get_archive_comment(zip, &length, ZIP_FL_ENC_RAW)) {
    view.comment.assign(comment, std::size_t(length));
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &stat);
    ZipEntryView& entry = view.entries.emplace_back();
    entry.name = stat.name;
    entry.method = stat.comp_method;
    entry.crc = stat.crc;
    entry.mtime = stat.mtime;
    if (zip_file_t* raw = zip_fopen_index(zip, index, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED)) {
      entry.raw = ReadAll(raw);
    }
    if (zip_file_t* data = zip_fopen_index(zip, index, 0)) entry.data = ReadAll(data);
    zip_uint32_t comment_length = 0;
    if (const char* comment = zip_file_get_comment(zip, index, &comment_length, ZIP_FL_ENC_RAW)) {
      entry.comment.assign(comment, comment_length);
    }
    for (const zip_flags_t where : {zip_flags_t{ZIP_FL_LOCAL}, zip_flags_t{ZIP_FL_CENTRAL}}) {
      const zip_int16_t count = zip_file_extra_fields_count(zip, index, where);
      for (zip_int16_t f = 0; f < count; ++f) {
        zip_uint16_t id = 0, field_length = 0;
        const zip_uint8_t* data =
            zip_file_extra_field_get(zip, index, zip_uint16_t(f), &id, &field_length, where);
        entry.extra_fields.push_back(
            {id, std::string(reinterpret_cast<const char*>(data), field_length), where});
      }
    }
    zip_file_get_external_attributes(zip, index, 0, &entry.opsys, &entry.attributes);
  }
  zip_discard(zip);
  return view;
}

}  // namespace morvane::testing
