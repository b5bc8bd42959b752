#pragma once

// A file in memory that notes where every write went, so tests can hold the
// walk to the exact byte ranges it may write.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "io/memory_file.h"

namespace morvane::testing {

// [offset, offset + length) of one WriteAt call.
struct WrittenRange {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  friend bool operator==(const WrittenRange&, const WrittenRange&) = default;
  friend std::ostream& operator<<(std::ostream& os, const WrittenRange& r) {
    return os << "[" << r.offset << ", " << r.offset + r.length << ")";
  }
};

class RecordingFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;

  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    writes_.push_back({offset, static_cast<std::int64_t>(data.size())});
    MemoryFile::WriteAt(offset, data);
  }

  // Every write, in the order it was made.
  const std::vector<WrittenRange>& writes() const { return writes_; }

 private:
  std::vector<WrittenRange> writes_;
};

}  // namespace morvane::testing
