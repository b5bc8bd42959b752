#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/safe_copy.h"
#include "platform/wad_file.h"
#include "wad/wad_error.h"

namespace morvane {
namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// Closes and removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& beside) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ =
          (beside.parent_path() / ("." + beside.filename().string() + ".morvane-" +
                                   std::to_string(::getpid()) + "-" + std::to_string(counter++)))
              .string();
      // 0666 less the umask, as any new file the user makes.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

void WriteAll(int fd, const std::byte* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::system_error(n < 0 ? errno : EIO, std::generic_category());
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

void CopyToNewFile(RandomAccessFile& source, const std::string& destination, bool replace) {
  const std::string full = FullPath(destination);
  auto fail = [&](const std::string& reason) {
    throw WadError(WadError::Kind::kCopy, full, reason);
  };
  struct stat existing;
  if (!replace && ::lstat(full.c_str(), &existing) == 0) fail("It already exists");

  TemporaryFile temporary{std::filesystem::path(full)};
  if (temporary.fd() < 0) fail(ErrnoText(errno));
  try {
    std::vector<std::byte> block(64 * 1024);
    for (std::int64_t offset = 0; offset < source.Size();) {
      const std::size_t got = source.ReadAt(offset, block);
      if (got == 0) fail("The file being copied ended early");
      WriteAll(temporary.fd(), block.data(), got);
      offset += static_cast<std::int64_t>(got);
    }
    if (::fsync(temporary.fd()) != 0) fail(ErrnoText(errno));
  } catch (const std::system_error& error) {
    fail(error.code().message());
  } catch (const WadError& error) {
    if (error.kind() == WadError::Kind::kCopy) throw;
    fail("Reading \"" + error.path() + "\" failed: " + error.reason());
  }

  const bool moved = replace ? ::rename(temporary.path().c_str(), full.c_str()) == 0
                             : RenameWithoutReplacing(temporary.path(), full);
  if (!moved) fail(errno == EEXIST ? "It already exists" : ErrnoText(errno));
  temporary.Keep();
  // The rename itself must reach the disk too.
  const int folder =
      ::open(std::filesystem::path(full).parent_path().c_str(), O_RDONLY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace morvane
