#pragma once

// A RandomAccessFile over a POSIX file descriptor, for the files the
// platform layer opens or creates.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "io/file_error.h"
#include "io/random_access_file.h"

namespace morvane {

inline std::string ErrnoText(int error) { return std::generic_category().message(error); }

// What every descriptor-backed file is, whatever its base, so that one can
// find another's descriptor.
class HasDescriptor {
 public:
  virtual int FileDescriptor() const = 0;

 protected:
  ~HasDescriptor() = default;
};

// When what a file is written with goes to the disk.
enum class Writeback {
  // As it is written, a few MiB at a time, without waiting for it: the disk
  // works while the program does, and the Flush that ends a rewrite waits
  // for little. For files that are flushed in the end.
  kEarly,
  // When the system chooses, if ever: for scratch files, dropped unflushed.
  kLate,
};

// `Base` is RandomAccessFile or one of its kin. The descriptor is closed on
// destruction. Errors name Path() and end with `note`, which can say which of
// several files on disk it was.
template <typename Base>
class DescriptorFile : public Base, public HasDescriptor {
 public:
  DescriptorFile(int fd, std::string path, std::int64_t size, std::string note = "",
                 Writeback writeback = Writeback::kEarly)
      : fd_(fd),
        path_(std::move(path)),
        size_(size),
        note_(std::move(note)),
        early_writeback_(writeback == Writeback::kEarly) {}
  ~DescriptorFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return size_; }
  std::int64_t SizeNow() const override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
      throw FileError(FileError::Kind::kRead, path_, Reason(ErrnoText(errno)));
    }
    return static_cast<std::int64_t>(info.st_size);
  }

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                offset + static_cast<std::int64_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw FileError(FileError::Kind::kRead, path_, Reason(ErrnoText(errno)));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // Writes past the end grow the file, and Size() follows.
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                                 offset + static_cast<std::int64_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string reason = n < 0 ? ErrnoText(errno) : "Nothing could be written";
        throw FileError(FileError::Kind::kWrite, path_, Reason(reason), done);
      }
      done += static_cast<std::size_t>(n);
      size_ = std::max(size_, offset + static_cast<std::int64_t>(done));
    }
    if (early_writeback_) StartWriteback(offset, offset + static_cast<std::int64_t>(done));
  }

  // Through copy_file_range: the kernel moves the bytes, or the file system
  // shares them. Any failure is left for ReadAt and WriteAt to meet again
  // and report, naming the file that failed.
  std::int64_t CopyIn(RandomAccessFile& source, std::int64_t source_offset, std::int64_t offset,
                      std::int64_t size) override {
    const auto* from = dynamic_cast<const HasDescriptor*>(&source);
    if (from == nullptr) return 0;
    std::int64_t done = 0;
    while (done < size) {
      off64_t in = source_offset + done, out = offset + done;
      const ssize_t n = ::copy_file_range(from->FileDescriptor(), &in, fd_, &out,
                                          static_cast<std::size_t>(size - done), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
      size_ = std::max(size_, offset + done);
    }
    if (early_writeback_ && done > 0) StartWriteback(offset, offset + done);
    return done;
  }

  int FileDescriptor() const override { return fd_; }

  void Flush() override {
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
      throw FileError(FileError::Kind::kWrite, path_, Reason(ErrnoText(errno)));
    }
  }

 protected:
  int fd() const { return fd_; }
  std::string Reason(const std::string& reason) const { return reason + note_; }

 private:
  // Asks the system to start writing [begin, end) out once a few MiB have
  // gathered since it was last asked. A failure shows again at Flush.
  void StartWriteback(std::int64_t begin, std::int64_t end) {
#ifdef __linux__
    constexpr std::int64_t kWritebackChunk = std::int64_t{4} << 20;
    pending_begin_ = pending_bytes_ == 0 ? begin : std::min(pending_begin_, begin);
    pending_end_ = std::max(pending_end_, end);
    pending_bytes_ += end - begin;
    if (pending_bytes_ < kWritebackChunk) return;
    ::sync_file_range(fd_, pending_begin_, pending_end_ - pending_begin_, SYNC_FILE_RANGE_WRITE);
    pending_bytes_ = pending_end_ = 0;
#else
    (void)begin, (void)end;
#endif
  }

  int fd_;
  std::string path_;
  std::int64_t size_;
  std::string note_;
  bool early_writeback_;
  std::int64_t pending_begin_ = 0;  // what was written since writeback was last started
  std::int64_t pending_end_ = 0;
  std::int64_t pending_bytes_ = 0;
};

}  // namespace morvane
