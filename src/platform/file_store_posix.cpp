/*
 * Makes new files beside a target on POSIX systems and renames them over it, or to a free name,
 * once they are complete. A PosixFileStore hands out a PosixReplacement, which owns both its
 * descriptor and its hidden name until Commit gives the file the target's name; destroyed before
 * that, it removes the hidden name. Scratch files have no name left by the time they are handed
 * out, so closing the descriptor is enough to free them. Failures are read from errno, so the code
 * takes it before another call can overwrite it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "io/file_error.h"
#include "platform/file_store.h"
#include "platform/posix_descriptor_file.h"
#include "platform/temporary_scratch.h"
#include "platform/wad_file.h"

namespace morvane {
namespace {

// Names tried for a new file before giving up.
constexpr int kNameTries = 100;

// A static inside the function is built on first use, and the reference lets SetBeforeRenameHook
// assign to it.
std::function<int(const std::string&)>& BeforeRenameHook() {
  static std::function<int(const std::string&)> hook;
  return hook;
}

// False, with errno set, where a test makes the rename fail.
bool MayRename(const std::string& target) {
  // With no hook set the error is 0, so errno is cleared and the real rename goes ahead. A hook
  // that returns EACCES, say, leaves errno at EACCES and the caller reports it like a system
  // failure.
  const int error = BeforeRenameHook() ? BeforeRenameHook()(target) : 0;
  errno = error;
  return error == 0;
}

// Fails with errno at EEXIST when `to` is taken. The kernel checks and renames in one step, so a
// file that appears after CreateReplacement looked is still not overwritten.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors mean the flag is not supported. Others, EEXIST among them, go back to
  // Commit with errno untouched.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// The rename itself must reach the disk too.
void SyncFolder(const std::string& path) {
  // Failures are not reported, because the rename has already taken place and Commit can no longer
  // undo it.
  const int folder =
      ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// Closes its descriptor exactly once, which is why it cannot be copied. A negative value stands
// for no file and is left alone.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A new file under a temporary name. Its errors name the target, with the temporary name added in
// the note.
class PosixReplacement : public DescriptorFile<ReplacementFile> {
 public:
  PosixReplacement(int fd, std::string temporary, std::string target, bool replace_existing)
      : DescriptorFile(fd, target, 0, " (in the new file " + Quoted(temporary) + ")"),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        replace_existing_(replace_existing) {}
  // Only ever the name this object created; the descriptor closes after.
  ~PosixReplacement() override {
    if (!committed_) ::unlink(temporary_.c_str());
  }

  // The data is flushed before the rename, so that a crash cannot leave the target's name on a
  // file whose contents never reached the disk. A second call does nothing.
  void Commit(std::unique_ptr<RandomAccessFile>& held) override {
    if (committed_) return;
    if (::fsync(fd()) != 0) Fail("flushing");
    if (!replace_existing_) {
      // Either call leaves its reason in errno, and the second runs only if the first allows it,
      // so the lines below read the right error.
      if (!MayRename(target_) || !RenameWithoutReplacing(temporary_, target_)) {
        if (errno == EEXIST) throw FileError(FileError::Kind::kExists, target_, "");
        Fail("renaming");
      }
    } else {
      // A file another command holds is not renamed over; the caller's own
      // `held` original is.
      const Descriptor existing(
          held ? -1 : ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
      // A target that is missing or cannot be opened skips the lock test and leaves the answer to
      // rename. O_NONBLOCK keeps the open from waiting on something like a FIFO.
      if (existing.get() >= 0) {
        int locked;
        // LOCK_NB returns at once instead of waiting, and a call broken off by a signal is tried
        // again. A lock gained here lasts until `existing` closes at the end of this block, after
        // the rename.
        while ((locked = ::flock(existing.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0 && errno == EWOULDBLOCK) {
          throw FileError(FileError::Kind::kWrite, target_,
                          "The file is in use by another program");
        }
      }
      if (!MayRename(target_) || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail("renaming");
      }
    }
    // Set before the folder is synced: the temporary name is gone by now, and the destructor must
    // not try to remove it.
    committed_ = true;
    SyncFolder(target_);
  }

 private:
  // Reads errno, so it must be called directly after the call that failed.
  [[noreturn]] void Fail(const char* doing) const {
    throw FileError(FileError::Kind::kWrite, target_,
                    ErrnoText(errno) + " (" + doing + " the new file " + Quoted(temporary_) + ")");
  }

  std::string temporary_;
  std::string target_;
  bool replace_existing_;
  bool committed_ = false;
};

// Builds files in the target's folder, because rename works only within one file system.
class PosixFileStore : public FileStore {
 public:
  PosixFileStore(std::string target, bool replace_existing)
      : target_(std::move(target)), replace_existing_(replace_existing) {}

  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    struct stat existing;
    // lstat does not follow links, so a link at the target counts as existing even if it points
    // nowhere.
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    if (exists) {
      if (!replace_existing_) throw FileError(FileError::Kind::kExists, target_, "");
      if (S_ISDIR(existing.st_mode)) {
        throw FileError(FileError::Kind::kWrite, target_, kFolderNotFile);
      }
    }
    std::string name;
    const int fd = CreateNamed(name, 0666);  // less the umask, as any new file the user makes
    auto replacement = std::make_unique<PosixReplacement>(fd, name, target_, replace_existing_);
    // The mode goes on after the owner, because fchown may clear the set-user-ID and set-group-ID
    // bits. The mask drops the file type: 0100644 becomes 0644. Targets that are not regular files
    // pass nothing on.
    if (exists && S_ISREG(existing.st_mode)) {
      // The file that takes the name keeps the one it replaces' owner and
      // mode, as far as this user may give them.
      if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        // An ordinary user may not give a file away but may be able to set its group; an owner of
        // -1 means unchanged. Failing here is accepted.
        [[maybe_unused]] const int group_only =
            ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
      }
      ::fchmod(fd, existing.st_mode & 07777);
    }
    return replacement;
  }

  // Tries an unnamed file in the target's folder, then one in the temporary folder, then a named
  // file whose name is removed at once.
  std::unique_ptr<RandomAccessFile> CreateScratch() override {
    const std::string note = " (in a scratch file beside it)";
    const std::string folder = std::filesystem::path(target_).parent_path().string();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A folder the user may not write to, as a dry run may meet: the
      // system's temporary folder serves for work that leaves no trace.
      std::error_code ignored;
      const std::string temporary = std::filesystem::temp_directory_path(ignored).string();
      if (!temporary.empty()) fd = ::open(temporary.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
      // A file system without unnamed files: a name, dropped at once.
      std::string name;
      fd = CreateNamed(name, 0600);
      // An unlinked file lives on until its last descriptor is closed, so the scratch file remains
      // usable.
      if (::unlink(name.c_str()) != 0) {
        // Saved because close may change errno.
        const int error = errno;
        ::close(fd);
        throw FileError(FileError::Kind::kWrite, target_,
                        ErrnoText(error) + " (removing the name of " + Quoted(name) + ")");
      }
    }
    return std::make_unique<DescriptorFile<RandomAccessFile>>(fd, target_, 0, note,
                                                              Writeback::kLate);
  }

 private:
  // A new, empty file under a name no other file has.
  int CreateNamed(std::string& name, mode_t mode) {
    const std::filesystem::path target(target_);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      // For a target /w/a.wad and process 42, the first name is /w/.a.wad.morvane-42-0. The
      // counter runs on across attempts and calls, so one store does not try a name twice before
      // it wraps.
      name =
          (target.parent_path() / (std::string(".") + target.filename().string() + ".morvane-" +
                                   std::to_string(::getpid()) + "-" + std::to_string(counter_++)))
              .string();
      // O_EXCL makes the open fail if the name exists, even as a link, so another's file is never
      // opened or truncated.
      const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      if (fd >= 0) return fd;
      // Only a taken name is worth another try; other errors would likely meet the next name too.
      if (errno != EEXIST) {
        throw FileError(FileError::Kind::kWrite, target_,
                        ErrnoText(errno) + " (creating the new file " + Quoted(name) + ")");
      }
    }
    throw FileError(FileError::Kind::kWrite, target_,
                    "No name is free for a new file beside it: " + Quoted(name) + " and the " +
                        std::to_string(kNameTries - 1) + " names before it are taken");
  }

  std::string target_;
  bool replace_existing_;
  unsigned counter_ = 0;
};

}  // namespace

std::unique_ptr<FileStore> MakeFileStore(const std::string& target, bool replace_existing) {
  return std::make_unique<PosixFileStore>(FullPath(target), replace_existing);
}

// Returns null instead of throwing when no file can be made, so that the caller can fall back on
// memory. `folder` is filled in either way, `why` only on failure.
std::unique_ptr<RandomAccessFile> CreateTemporaryScratch(const std::string& target,
                                                         std::string& folder, std::string& why) {
  const char* variable = std::getenv("TMPDIR");
  folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  int error = errno;
  // These errors can mean that O_TMPFILE is not supported. Any other, such as EACCES, goes
  // straight to the null return.
  if (fd < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
    // A file system without unnamed files: a name, dropped at once.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      const std::string name =
          (std::filesystem::path(folder) /
           (".morvane-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
              .string();
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
      error = errno;
      // A file whose name cannot be removed is not used: its descriptor is closed and the unlink
      // error becomes the reason.
      if (fd >= 0 && ::unlink(name.c_str()) != 0) {
        error = errno;
        ::close(fd);
        fd = -1;
      }
      if (fd >= 0 || error != EEXIST) break;
    }
  }
  if (fd < 0) {
    why = ErrnoText(error);
    return nullptr;
  }
  return std::make_unique<DescriptorFile<RandomAccessFile>>(
      fd, target, 0, " (in a scratch file in " + Quoted(folder) + ")", Writeback::kLate);
}

void SetBeforeRenameHook(std::function<int(const std::string& target)> hook) {
  BeforeRenameHook() = std::move(hook);
}

}  // namespace morvane
