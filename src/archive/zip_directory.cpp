/*
 * Reads a ZIP archive's directory, starting from the end of the file, and checks its structure on
 * the way. ReadZipDirectory runs a Reader once: it finds the end record, lets a ZIP64 record fill
 * in the fields that were too small, then walks the directory's records in order and looks up each
 * local header. These steps pass their results on through the Reader's fields, so their order
 * matters. A failed check throws FileError, so no partial directory is returned.
 * WrittenEntriesDiffer compares two directories read this way.
 */
#include "archive/zip_directory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "io/byte_block.h"
#include "io/file_error.h"

namespace morvane {
namespace {

// Signatures as little-endian numbers: 0x06054b50 stands in the file as the bytes 50 4b 05 06,
// which begin with "PK".
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;

// Sizes of the fixed part of each record; names, extra fields and comments follow it and are
// counted separately.
constexpr std::int64_t kEndSize = 22;
constexpr std::int64_t kLocatorSize = 20;
constexpr std::int64_t kZip64EndSize = 56;
constexpr std::int64_t kCentralSize = 46;
constexpr std::int64_t kLocalSize = 30;
constexpr std::int64_t kLargestComment = 0xffff;

constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::uint16_t kUnicodePathField = 0x7075;

// What a 16- or 32-bit field holds where the ZIP64 record has the value.
constexpr std::uint16_t kEscape16 = 0xffff;
constexpr std::uint32_t kEscape32 = 0xffffffff;

constexpr char kSplit[] = "it is one part of an archive split over several files";

// Goes from the last byte to the first, so the bytes 50 4b give 0x4b, then 0x4b50. Reading byte by
// byte works at any alignment and on any host byte order.
std::uint64_t GetLe(const std::byte* at, int size) {
  std::uint64_t value = 0;
  for (int i = size; i-- > 0;) value = (value << 8) | std::to_integer<std::uint64_t>(at[i]);
  return value;
}
std::uint16_t Get16(const std::byte* at) { return static_cast<std::uint16_t>(GetLe(at, 2)); }
std::uint32_t Get32(const std::byte* at) { return static_cast<std::uint32_t>(GetLe(at, 4)); }
std::uint64_t Get64(const std::byte* at) { return GetLe(at, 8); }

std::string CountOf(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The directory's bytes, read front to back in blocks.
class DirectoryReader {
 public:
  DirectoryReader(RandomAccessFile& file, std::int64_t start, std::int64_t end)
      : file_(file), at_(start), end_(end), block_(kBlockSize) {}

  // Counts what is still in the file and what is in the block but not yet taken.
  std::int64_t left() const { return end_ - at_ + static_cast<std::int64_t>(filled_ - used_); }

  // The next `size` bytes, which the caller has checked are left; valid until
  // the next call.
  std::span<const std::byte> Take(std::size_t size) {
    // The rest of the block moves to the front and the block is filled up behind it, so a record
    // that straddles two reads still comes out in one piece. This is what ends the life of earlier
    // spans.
    if (filled_ - used_ < size) {
      const std::size_t kept = filled_ - used_;
      const std::size_t want = std::max(size, kBlockSize);
      if (want > block_.size()) {
        ByteBlock larger(want);
        std::memcpy(larger.data(), block_.data() + used_, kept);
        block_ = std::move(larger);
      } else {
        // The two ranges may overlap, which memcpy does not allow.
        std::memmove(block_.data(), block_.data() + used_, kept);
      }
      // Never reads past the directory's end. Since the caller checked left(), and the block has
      // room for `size`, kept + more covers the request.
      const auto more =
          static_cast<std::size_t>(std::min<std::uint64_t>(end_ - at_, block_.size() - kept));
      ReadExactly(file_, at_, {block_.data() + kept, more});
      at_ += static_cast<std::int64_t>(more);
      used_ = 0;
      filled_ = kept + more;
    }
    const std::span<const std::byte> out(block_.data() + used_, size);
    used_ += size;
    return out;
  }

 private:
  RandomAccessFile& file_;
  std::int64_t at_;  // in the file, of the first byte not in the block
  std::int64_t end_;
  ByteBlock block_;
  std::size_t used_ = 0;
  std::size_t filled_ = 0;
};

class Reader {
 public:
  explicit Reader(RandomAccessFile& file) : file_(file) {}

  ZipDirectory Read() {
    FindEnd();
    ReadZip64End();
    // Checked only after the ZIP64 record was read, since until then a field may hold 0xffff in
    // place of its value.
    if (disk_ != 0 || directory_disk_ != 0 || entries_on_disk_ != count_) throw Damaged(kSplit);
    // Subtracts instead of adding offset and size, whose sum could wrap around. With the end
    // records at 1000 and the offset at 900, a size up to 100 passes.
    if (directory_offset_ > static_cast<std::uint64_t>(records_start_) ||
        directory_size_ > static_cast<std::uint64_t>(records_start_) - directory_offset_) {
      throw Damaged("its end record places its directory outside the bytes before that record");
    }
    // A record takes at least 46 bytes, so 460 bytes hold 10 entries at most. This also bounds the
    // memory ReadEntries reserves for the count.
    if (count_ > directory_size_ / static_cast<std::uint64_t>(kCentralSize)) {
      throw Damaged("its directory of " + CountOf(directory_size_, "byte", "bytes") +
                    " cannot hold the " + std::to_string(count_) +
                    " entries its end record counts");
    }
    ReadEntries();
    // A member is not moved from on return by itself; the move leaves this Reader good for one
    // Read.
    return std::move(directory_);
  }

 private:
  FileError Damaged(const std::string& reason) const {
    return FileError::Damaged(FileFormat::kArchive, file_.Path(), reason);
  }
  // The entry must already be in directory_.entries, as its name is taken from there.
  FileError EntryDamaged(std::size_t index, const std::string& reason) const {
    return FileError::Damaged(FileFormat::kArchive, file_.Path(), reason,
                              PrintableEntryName(directory_.entries[index].name));
  }

  // The last end record in the file, as engines find it: in the last 64 KiB
  // and 22 bytes, where a record with the longest comment starts.
  void FindEnd() {
    const std::int64_t size = file_.Size();
    const std::int64_t tail_size = std::min(size, kEndSize + kLargestComment);
    std::vector<std::byte> tail(static_cast<std::size_t>(tail_size));
    ReadExactly(file_, size - tail_size, tail);
    std::int64_t found = -1;
    // Starts where a whole record still fits. In a file under 22 bytes `at` starts below zero, and
    // the search finds nothing.
    for (std::int64_t at = tail_size - kEndSize; at >= 0; --at) {
      if (Get32(tail.data() + at) == kEndSignature) {
        found = at;
        break;
      }
    }
    if (found < 0) {
      throw Damaged(
          "it is not a ZIP archive, or it is cut short: it has no end record of a directory");
    }
    const std::byte* record = tail.data() + found;
    // From an offset in the tail to one in the file: of 100000 bytes the tail is the last 65557
    // and starts at 34443, so a record found at 65535 lies at 99978.
    end_at_ = size - tail_size + found;
    const std::int64_t comment = Get16(record + 20);
    const std::int64_t past = end_at_ + kEndSize + comment - size;
    if (past > 0) {
      throw Damaged("the comment of its directory's end record runs " +
                    CountOf(static_cast<std::uint64_t>(past), "byte", "bytes") +
                    " past the end of the file");
    }
    directory_.end = end_at_ + kEndSize + comment;
    // Bytes after the record's comment are no error here; their number is passed on for the caller
    // to judge.
    directory_.bytes_after = size - directory_.end;
    disk_ = Get16(record + 4);
    directory_disk_ = Get16(record + 6);
    entries_on_disk_ = Get16(record + 8);
    count_ = Get16(record + 10);
    directory_size_ = Get32(record + 12);
    directory_offset_ = Get32(record + 16);
    // Holds for an archive without ZIP64; ReadZip64End moves it back if it finds a record.
    records_start_ = end_at_;
  }

  // The ZIP64 end record, where a locator stands just before the end record:
  // it holds what the end record's fields are too small for.
  void ReadZip64End() {
    if (end_at_ < kLocatorSize) return;
    const std::int64_t locator_at = end_at_ - kLocatorSize;
    std::array<std::byte, kLocatorSize> locator;
    ReadExactly(file_, locator_at, locator);
    // No locator is no error: the end record's own fields then stand as they are.
    if (Get32(locator.data()) != kZip64LocatorSignature) return;
    // The ZIP64 record must be on disk 0, and the total number of disks 0 or 1.
    if (Get32(locator.data() + 4) != 0 || Get32(locator.data() + 16) > 1) throw Damaged(kSplit);
    const std::uint64_t record_at = Get64(locator.data() + 8);
    // The first test keeps the subtraction in the second from going below zero, which the cast
    // would turn into a huge limit.
    if (locator_at < kZip64EndSize ||
        record_at > static_cast<std::uint64_t>(locator_at - kZip64EndSize)) {
      throw Damaged("its ZIP64 locator points to no ZIP64 end record before it");
    }
    std::array<std::byte, kZip64EndSize> record;
    ReadExactly(file_, static_cast<std::int64_t>(record_at), record);
    // The record's size leaves out its first 12 bytes; past its fixed fields
    // it may carry more, and the locator follows it.
    const std::uint64_t record_size = Get64(record.data() + 4) + 12;
    // The record has to end exactly where the locator starts: one at 1000 with the locator at 1056
    // holds 44 as its size, and 44 + 12 = 56.
    if (Get32(record.data()) != kZip64EndSignature ||
        record_size < static_cast<std::uint64_t>(kZip64EndSize) ||
        record_size != static_cast<std::uint64_t>(locator_at) - record_at) {
      throw Damaged("its ZIP64 locator points to no ZIP64 end record before it");
    }
    // A field of the end record that holds all ones gives way to the ZIP64
    // record's; any other must agree with it.
    bool agree = true;
    // A count of 0xffff with 70000 in the ZIP64 record becomes 70000; a count of 3 stays if the
    // other is 3 too, and clears `agree` if it is 4.
    auto take = [&](std::uint64_t& field, std::uint64_t escape, std::uint64_t zip64) {
      if (field == escape) {
        field = zip64;
      } else if (field != zip64) {
        agree = false;
      }
    };
    take(disk_, kEscape16, Get32(record.data() + 16));
    take(directory_disk_, kEscape16, Get32(record.data() + 20));
    take(entries_on_disk_, kEscape16, Get64(record.data() + 24));
    take(count_, kEscape16, Get64(record.data() + 32));
    take(directory_size_, kEscape32, Get64(record.data() + 40));
    take(directory_offset_, kEscape32, Get64(record.data() + 48));
    if (!agree) throw Damaged("its end record and its ZIP64 end record disagree");
    // From here on the directory must end before the ZIP64 record, not merely before the end
    // record.
    records_start_ = static_cast<std::int64_t>(record_at);
  }

  void ReadEntries() {
    const auto start = static_cast<std::int64_t>(directory_offset_);
    DirectoryReader reader(file_, start, start + static_cast<std::int64_t>(directory_size_));
    directory_.entries.reserve(static_cast<std::size_t>(count_));
    for (std::uint64_t i = 0; i < count_; ++i) {
      const std::string record = "the directory's record of entry " + std::to_string(i + 1);
      if (reader.left() < kCentralSize) throw Damaged(record + " runs past the directory's end");
      const std::span<const std::byte> fixed = reader.Take(kCentralSize);
      // Copied out because the Take calls for the name and the extra fields may overwrite the
      // block that `fixed` points into.
      std::array<std::byte, kCentralSize> header;
      std::copy(fixed.begin(), fixed.end(), header.begin());
      const std::byte* at = header.data();
      if (Get32(at) != kCentralSignature) throw Damaged(record + " is damaged");
      const std::size_t name_size = Get16(at + 28);
      const std::size_t extra_size = Get16(at + 30);
      const std::size_t comment_size = Get16(at + 32);
      // One check covers the three Take calls below, which rely on their bytes being left.
      if (static_cast<std::uint64_t>(reader.left()) < name_size + extra_size + comment_size) {
        throw Damaged(record + " runs past the directory's end");
      }
      // Added before its fields are checked, so that EntryDamaged can name it.
      ZipDirectoryEntry& entry = directory_.entries.emplace_back();
      const std::span<const std::byte> name = reader.Take(name_size);
      entry.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
      entry.method = Get16(at + 10);
      entry.crc = Get32(at + 16);
      // Held in 64 bits so that ReadExtraFields can put the ZIP64 values in their place.
      std::uint64_t compressed = Get32(at + 20);
      std::uint64_t size = Get32(at + 24);
      std::uint64_t local = Get32(at + 42);
      const std::size_t index = directory_.entries.size() - 1;
      ReadExtraFields(index, reader.Take(extra_size), size, compressed, local);
      // The comment is not kept, but has to be taken to reach the next record.
      reader.Take(comment_size);
      constexpr auto kLargest =
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      if (size > kLargest || compressed > kLargest) {
        throw EntryDamaged(index, "its directory declares an impossible size");
      }
      entry.size = static_cast<std::int64_t>(size);
      entry.compressed_size = static_cast<std::int64_t>(compressed);
      // Needs compressed_size set above, and refuses an offset past the directory before it is
      // cast to a signed number below.
      CheckLocalHeader(index, local);
      entry.local_header = static_cast<std::int64_t>(local);
    }
  }

  // The ZIP64 field holds, in this order, each of the uncompressed size, the
  // compressed size and the local header's offset whose field holds all ones.
  void ReadExtraFields(std::size_t index, std::span<const std::byte> extra, std::uint64_t& size,
                       std::uint64_t& compressed, std::uint64_t& local) {
    std::uint64_t* const fields[] = {&size, &compressed, &local};
    // If the size and the offset hold all ones but the compressed size is 500, the field's first 8
    // bytes are the size and the next 8 the offset; the compressed size takes up no room.
    bool wanted[] = {size == kEscape32, compressed == kEscape32, local == kEscape32};
    // True once nothing is missing, so an entry without escaped fields needs no ZIP64 field, and
    // one that is there is ignored.
    bool zip64 = !wanted[0] && !wanted[1] && !wanted[2];
    while (extra.size() >= 4) {
      const std::uint16_t id = Get16(extra.data());
      const std::size_t length = Get16(extra.data() + 2);
      if (length > extra.size() - 4) break;  // nothing is read past a damaged field
      const std::span<const std::byte> data = extra.subspan(4, length);
      if (id == kUnicodePathField) directory_.entries[index].unicode_name_field = true;
      if (id == kZip64Field && !zip64) {
        std::size_t at = 0;
        for (std::size_t f = 0; f < std::size(fields); ++f) {
          if (!wanted[f]) continue;
          // A field too short leaves the value wanted, and unless a later ZIP64 field supplies it
          // the entry is refused after the loop.
          if (data.size() - at < 8) break;
          *fields[f] = Get64(data.data() + at);
          at += 8;
          wanted[f] = false;
        }
        zip64 = !wanted[0] && !wanted[1] && !wanted[2];
      }
      extra = extra.subspan(4 + length);
    }
    if (!zip64)
      throw EntryDamaged(index, "its directory record lacks the ZIP64 sizes it points to");
  }

  // An entry's local header, and its data after it, lie before the directory.
  void CheckLocalHeader(std::size_t index, std::uint64_t local) {
    const std::int64_t directory = static_cast<std::int64_t>(directory_offset_);
    const std::string missing = "its local header is missing or damaged";
    // The offset is compared unsigned first, so the cast and the subtraction after it stay in
    // range.
    if (local > static_cast<std::uint64_t>(directory) ||
        directory - static_cast<std::int64_t>(local) < kLocalSize) {
      throw EntryDamaged(index, missing + " (the directory places it past the entries)");
    }
    std::array<std::byte, kLocalSize> header;
    ReadExactly(file_, static_cast<std::int64_t>(local), header);
    if (Get32(header.data()) != kLocalSignature) throw EntryDamaged(index, missing);
    // Uses the name and extra lengths of the local header itself, since they decide where the data
    // starts and may differ from the directory's.
    const std::int64_t data = static_cast<std::int64_t>(local) + kLocalSize +
                              Get16(header.data() + 26) + Get16(header.data() + 28);
    // With the directory at 1000, a header at 900 and a name of 8 bytes, the data starts at 938
    // and may take 62 bytes.
    if (data > directory || directory_.entries[index].compressed_size > directory - data) {
      throw EntryDamaged(index, "its data runs into the archive's directory");
    }
  }

  RandomAccessFile& file_;
  ZipDirectory directory_;
  std::int64_t end_at_ = 0;         // where the end record starts
  std::int64_t records_start_ = 0;  // where the end records start, ZIP64's first
  std::uint64_t disk_ = 0;
  std::uint64_t directory_disk_ = 0;
  std::uint64_t entries_on_disk_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t directory_size_ = 0;
  std::uint64_t directory_offset_ = 0;
};

}  // namespace

ZipDirectory ReadZipDirectory(RandomAccessFile& file) { return Reader(file).Read(); }

std::string PrintableEntryName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control
    // character. As unsigned it is copied as it is, which keeps UTF-8 names readable; a newline
    // becomes \x0a.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

// Returns the first difference as words for a message, or "" if there is none. Entries are matched
// by position, so a changed order counts as a difference too.
std::string WrittenEntriesDiffer(const ZipDirectory& read, const ZipDirectory& written,
                                 const std::vector<bool>& replaced) {
  const auto& before = read.entries;
  const auto& after = written.entries;
  // Equal counts are what let the loop index `after` by the positions of `before`.
  if (after.size() != before.size()) {
    return "it would hold " + CountOf(after.size(), "entry", "entries") +
           " where the archive has " + std::to_string(before.size());
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::string entry =
        "entry " + std::to_string(i + 1) + " (\"" + PrintableEntryName(before[i].name) + "\")";
    if (after[i].name != before[i].name) {
      return entry + " would be named \"" + PrintableEntryName(after[i].name) + "\"";
    }
    // A replaced entry must keep its name, but its data may change. Entries past the end of
    // `replaced` count as not replaced.
    if (i < replaced.size() && replaced[i]) continue;
    // Compares what the two directories declare, not the data itself. The local header's offset is
    // left out, since entries may move when the archive is written anew.
    if (after[i].size != before[i].size || after[i].compressed_size != before[i].compressed_size ||
        after[i].crc != before[i].crc || after[i].method != before[i].method) {
      return entry + " would not hold its data as it is stored";
    }
  }
  return "";
}

}  // namespace morvane
