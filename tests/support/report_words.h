#pragma once

// A dry run's report in the words a run says it in: "would change N" is
// "changed N" in a map's line and "N changed" in the total, so the two
// reports can be compared line for line.

#include <regex>
#include <string>

namespace morvane::testing {

inline std::string AsARunSaysIt(const std::string& dry_report) {
  std::string text =
      std::regex_replace(dry_report, std::regex(R"( \(dry run: nothing written\))"), "");
  text = std::regex_replace(text, std::regex(R"((total: [^\n]*), would change (\d+))"),
                            "$1, $2 changed");
  text = std::regex_replace(text, std::regex("would change "), "changed ");
  text = std::regex_replace(text, std::regex("would be replaced by"), "replaced by");
  return std::regex_replace(text, std::regex("nothing would change"), "nothing changed");
}

}  // namespace morvane::testing
