// Preloaded into morvane-cli by the tests of what it does when memory runs
// out: every allocation of MORVANE_FAIL_NEW_FROM bytes or more throws
// std::bad_alloc, as it would on a system out of memory; smaller ones go
// through to the allocator. Without the setting, all go through.

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace {

std::size_t FailFrom() {
  static const std::size_t from = [] {
    const char* setting = std::getenv("MORVANE_FAIL_NEW_FROM");
    return setting ? static_cast<std::size_t>(std::strtoull(setting, nullptr, 10)) : 0;
  }();
  return from;
}

}  // namespace

void* operator new(std::size_t size) {
  if (FailFrom() != 0 && size >= FailFrom()) throw std::bad_alloc();
  using New = void* (*)(std::size_t);
  static const New next = reinterpret_cast<New>(::dlsym(RTLD_NEXT, "_Znwm"));
  return next(size);
}
