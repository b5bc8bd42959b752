#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace morvane {

// The core's only way to the file. Reads and writes name their offset, so
// nothing depends on a hidden file position. Implementations throw FileError
// (kRead or kWrite, naming Path()) when the system reports a failure.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;

  // The full path, for messages.
  virtual const std::string& Path() const = 0;

  // As this object knows it: from the open, and grown by its own writes.
  virtual std::int64_t Size() const = 0;

  // As the system has it now, which another program that ignores the lock
  // may have changed by cutting the file short or growing it. An in-place
  // rewrite asks before each block; where no system holds the file, Size().
  virtual std::int64_t SizeNow() const { return Size(); }

  // Reads up to out.size() bytes at `offset`; returns how many were read,
  // fewer only at the end of the file.
  virtual std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) = 0;

  // Writes all of `data` at `offset` or throws; the error's bytes_written()
  // tells how much of `data` had reached the file.
  virtual void WriteAt(std::int64_t offset, std::span<const std::byte> data) = 0;

  // Makes what was written durable, or throws; a write error may only show
  // here.
  virtual void Flush() {}

  // Copies up to `size` bytes of `source` from `source_offset` to `offset`
  // here without passing them through the program, where the system can;
  // returns how many were copied: 0 where it cannot, fewer where the source
  // ends or the system stopped. The caller moves the rest itself, through
  // ReadAt and WriteAt, which then report any failure.
  virtual std::int64_t CopyIn(RandomAccessFile& source, std::int64_t source_offset,
                              std::int64_t offset, std::int64_t size) {
    (void)source, (void)source_offset, (void)offset, (void)size;
    return 0;
  }
};

// Reads all of `out` at `offset`, or throws FileError(kRead) naming the file
// when it ends first: every read of a known extent goes through here.
void ReadExactly(RandomAccessFile& file, std::int64_t offset, std::span<std::byte> out);

}  // namespace morvane
