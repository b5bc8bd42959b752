#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/wad_file.h"
#include "wad/wad_error.h"

namespace morvane {
namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

bool HasWriteBits(const struct stat& info) { return (info.st_mode & 0222) != 0; }

class PosixFile : public RandomAccessFile {
 public:
  PosixFile(int fd, std::string path, std::int64_t size)
      : fd_(fd), path_(std::move(path)), size_(size) {}
  ~PosixFile() override { ::close(fd_); }  // also drops the lock

  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return size_; }

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw WadError(WadError::Kind::kRead, path_, ErrnoText(errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw WadError(WadError::Kind::kWrite, path_, ErrnoText(errno), done);
      if (n == 0) throw WadError(WadError::Kind::kWrite, path_, "Nothing could be written", done);
      done += static_cast<std::size_t>(n);
    }
  }

  void Flush() override {
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
      throw WadError(WadError::Kind::kWrite, path_, ErrnoText(errno));
    }
  }

 private:
  int fd_;
  std::string path_;
  std::int64_t size_;
};

}  // namespace

std::string FullPath(const std::string& path) {
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    std::string full(resolved);
    std::free(resolved);
    return full;
  }
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

std::unique_ptr<RandomAccessFile> OpenWadFile(const std::string& path, OpenMode mode) {
  const std::string full = FullPath(path);
  auto fail = [&](const std::string& reason) -> std::unique_ptr<RandomAccessFile> {
    throw WadError(WadError::Kind::kOpen, full, reason);
  };
  const bool writable = mode == OpenMode::kReadWrite;

  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  const int fd =
      ::open(full.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    struct stat info;
    if (error == EISDIR) return fail("It is a folder, not a file");
    if (error == EACCES && writable && ::stat(full.c_str(), &info) == 0 && !HasWriteBits(info)) {
      return fail("The file is read-only");
    }
    return fail(ErrnoText(error));
  }
  struct CloseOnFailure {
    int fd;
    ~CloseOnFailure() {
      if (fd >= 0) ::close(fd);
    }
  } guard{fd};

  struct stat info;
  if (::fstat(fd, &info) != 0) return fail(ErrnoText(errno));
  if (S_ISDIR(info.st_mode)) return fail("It is a folder, not a file");
  if (!S_ISREG(info.st_mode)) return fail("It is not a regular file");
  // Root may write where the mode says no; a read-only file stays read-only.
  if (writable && !HasWriteBits(info)) return fail("The file is read-only");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  while (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return fail("The file is in use by another program");
    return fail(ErrnoText(errno));
  }

  guard.fd = -1;
  return std::make_unique<PosixFile>(fd, full, static_cast<std::int64_t>(info.st_size));
}

}  // namespace morvane
