#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "io/file_error.h"
#include "platform/posix_descriptor_file.h"
#include "platform/wad_file.h"

namespace morvane {
namespace {

// How often an open is tried again when the path was renamed over under it.
constexpr int kOpenTries = 5;

bool HasWriteBits(const struct stat& info) { return (info.st_mode & 0222) != 0; }

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::function<void(const std::string&)>& BeforeLockHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

class PosixWadFile : public DescriptorFile<WadFile> {
 public:
  PosixWadFile(int fd, std::string path, std::int64_t size, FileIdentity identity)
      : DescriptorFile(fd, std::move(path), size), identity_(identity) {}  // closing drops the lock

  FileIdentity Identity() const override { return identity_; }

 private:
  FileIdentity identity_;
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

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

void SetBeforeLockHook(std::function<void(const std::string&)> hook) {
  BeforeLockHook() = std::move(hook);
}

std::unique_ptr<WadFile> OpenWadFile(const std::string& path, OpenMode mode) {
  const std::string full = FullPath(path);
  auto fail = [&](const std::string& reason) -> std::unique_ptr<WadFile> {
    throw FileError(FileError::Kind::kOpen, full, reason);
  };
  const bool writable = mode == OpenMode::kReadWrite;

  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    const int fd =
        ::open(full.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      struct stat info;
      if (error == EISDIR) return fail(kFolderNotFile);
      if (error == EACCES && writable && ::stat(full.c_str(), &info) == 0 && !HasWriteBits(info)) {
        return fail(kReadOnlyFile);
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
    if (S_ISDIR(info.st_mode)) return fail(kFolderNotFile);
    if (!S_ISREG(info.st_mode)) return fail("It is not a regular file");
    // Root may write where the mode says no; a read-only file stays read-only.
    if (writable && !HasWriteBits(info)) return fail(kReadOnlyFile);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    if (BeforeLockHook()) BeforeLockHook()(full);
    while (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return fail("The file is in use by another program");
      return fail(ErrnoText(errno));
    }

    // Another command may have renamed its new file over the path between the
    // open and the lock: then the lock holds a file no one will see again.
    struct stat now;
    if (::fstat(fd, &info) != 0) return fail(ErrnoText(errno));
    if (::stat(full.c_str(), &now) != 0 || IdentityOf(now) != IdentityOf(info)) continue;

    guard.fd = -1;
    return std::make_unique<PosixWadFile>(fd, full, static_cast<std::int64_t>(info.st_size),
                                          IdentityOf(info));
  }
  return fail("Another program replaced the file each time it was opened");
}

}  // namespace morvane
