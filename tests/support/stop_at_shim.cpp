// Preloaded into morvane-cli by the race tests: stops the process (SIGSTOP)
// at one point of its run, for the test to act while it waits there, until
// the test sends SIGCONT. MORVANE_STOP_AT says where:
//   flock   before its first flock: the file is open and not yet locked;
//   rename  just after its first rename that succeeded: the new file has
//           the name, and the old one is still open and locked.
// Without it, or anywhere else, the calls pass straight through.

// No system header that declares these two: their declarations there would
// differ from these in exception specification.
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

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
