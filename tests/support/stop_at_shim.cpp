// Preloaded into morvane-cli by the race and crash tests: stops the process
// (SIGSTOP) at one point of its run, for the test to act while it waits
// there, until the test sends SIGCONT or kills it. MORVANE_STOP_AT says where:
//   flock      before its first flock: the file is open and not yet locked;
//   rename     just after its first rename (or renameat2) that succeeded:
//              the new file has the name, and the old one is still open and
//              locked;
//   written:N  just after the write to a file (pwrite, copy_file_range) that
//              brings what it has written to files to N bytes or more.
// MORVANE_WRITE_LOG=FILE adds a line to FILE for each write to a file: the
// bytes written to files so far, a tab, and the path written to.
// Without them, or anywhere else, the calls pass straight through. The point
// is the program's own, not a moment a watcher catches, so a busy machine
// moves nothing.

// No system header that declares flock or rename: their declarations there
// would differ from these in exception specification.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool StopsHere(const char* point) {
  static bool stopped = false;
  const char* wanted = std::getenv("MORVANE_STOP_AT");
  if (stopped || wanted == nullptr || std::strcmp(wanted, point) != 0) return false;
  stopped = true;
  return true;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Where MORVANE_STOP_AT=written:N stops; -1 for nowhere.
std::int64_t StopAfterBytes() {
  const char* wanted = std::getenv("MORVANE_STOP_AT");
  constexpr const char kPrefix[] = "written:";
  if (wanted == nullptr || std::strncmp(wanted, kPrefix, sizeof kPrefix - 1) != 0) return -1;
  return std::strtoll(wanted + sizeof kPrefix - 1, nullptr, 10);
}

void Log(int fd, std::int64_t total) {
  const char* log = std::getenv("MORVANE_WRITE_LOG");
  if (log == nullptr) return;
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  const std::string line =
      std::to_string(total) + "\t" + std::string(target, length > 0 ? length : 0) + "\n";
  const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) return;
  if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
  ::close(out);
}

void Written(int fd, ssize_t bytes) {
  static std::int64_t total = 0;
  static bool stopped = false;
  if (bytes <= 0) return;
  total += bytes;
  Log(fd, total);
  static const std::int64_t stop_at = StopAfterBytes();
  if (!stopped && stop_at >= 0 && total >= stop_at) {
    stopped = true;
    std::raise(SIGSTOP);
  }
}

}  // namespace

extern "C" int flock(int fd, int operation) {
  static const auto next = Next<int (*)(int, int)>("flock");
  if (StopsHere("flock")) std::raise(SIGSTOP);
  return next(fd, operation);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  const int result = next(from, to);
  if (result == 0 && StopsHere("rename")) std::raise(SIGSTOP);
  return result;
}

// A new file that may not replace one is renamed so.
extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned int flags) {
  static const auto next =
      Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  const int result = next(from_folder, from, to_folder, to, flags);
  if (result == 0 && StopsHere("rename")) std::raise(SIGSTOP);
  return result;
}

// pwrite64 too: a build with 64-bit file offsets on a 32-bit system calls it.
extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t result = next(fd, data, size, offset);
  Written(fd, result);
  return result;
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  const ssize_t result = next(fd, data, size, offset);
  Written(fd, result);
  return result;
}

extern "C" ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset,
                                   size_t size, unsigned int flags) {
  static const auto next =
      Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
  const ssize_t result = next(in, in_offset, out, out_offset, size, flags);
  Written(out, result);
  return result;
}
