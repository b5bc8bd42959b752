#pragma once

// Starting morvane-cli with stop_at_shim.cpp preloaded: the settings that go
// before it on /usr/bin/env's command line.

#include <cstdlib>
#include <string>
#include <vector>

namespace morvane::testing {

// LD_PRELOAD of `shim`, with AddressSanitizer told to let a library come
// before its own (it would stop the program otherwise), plus `settings`
// (MORVANE_STOP_AT=..., MORVANE_WRITE_LOG=...).
inline std::vector<std::string> WithStopAtShim(const std::string& shim,
                                               const std::vector<std::string>& settings) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  std::vector<std::string> args = {"LD_PRELOAD=" + shim, "ASAN_OPTIONS=" + asan_options};
  args.insert(args.end(), settings.begin(), settings.end());
  return args;
}

}  // namespace morvane::testing
