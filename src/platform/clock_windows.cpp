#include <windows.h>

#include "platform/clock.h"

namespace morvane {

std::uint64_t HighResolutionCounter() {
  LARGE_INTEGER counter;
  if (::QueryPerformanceCounter(&counter)) return static_cast<std::uint64_t>(counter.QuadPart);
  return ::GetTickCount();
}

}  // namespace morvane
