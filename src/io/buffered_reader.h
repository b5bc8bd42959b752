#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/byte_block.h"
#include "io/random_access_file.h"

namespace morvane {

// Reads a file front to back in blocks, with a position that moves like a
// stream's: small reads cost no system call each.
class BufferedReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit BufferedReader(RandomAccessFile& file) : file_(file), block_(kBlockSize) {}

  std::int64_t Position() const { return position_; }
  void Seek(std::int64_t offset) { position_ = offset; }
  void Skip(std::int64_t delta) { position_ += delta; }

  // Reads exactly out.size() bytes or throws FileError (kRead).
  void Read(std::span<std::byte> out);
  std::int32_t ReadInt32();

  // Drops the buffered block if it holds any byte of [begin, end), after
  // those bytes were written behind the reader's back.
  void Invalidate(std::int64_t begin, std::int64_t end);

 private:
  void Fill();

  RandomAccessFile& file_;
  std::int64_t position_ = 0;
  std::int64_t block_start_ = 0;
  std::size_t block_length_ = 0;
  ByteBlock block_;
};

}  // namespace morvane
