#pragma once

// A file in memory that keeps a log of its reads, and lets a test act at
// each: to count how often some bytes were read, or to ask for a stop once
// the reading has got to them.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/memory_file.h"
#include "support/bytes.h"

namespace morvane::testing {

class WatchedFile : public MemoryFile {
 public:
  explicit WatchedFile(Bytes bytes, std::string path = "test.wad")
      : MemoryFile(std::move(bytes), std::move(path)) {}

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    reads_.push_back(offset);
    if (on_read) on_read(offset);
    return MemoryFile::ReadAt(offset, out);
  }

  // Called with the offset of each read, before it is done.
  std::function<void(std::int64_t offset)> on_read;

  int ReadsAt(std::int64_t offset) const {
    return static_cast<int>(std::count(reads_.begin(), reads_.end(), offset));
  }

 private:
  std::vector<std::int64_t> reads_;
};

}  // namespace morvane::testing
