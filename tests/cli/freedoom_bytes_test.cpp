// Freedoom's IWADs rewrite to the very bytes, and the very report, that the
// program gave before it read patches: their own DEHACKED lumps (and
// FreeDM's ZMAPINFO) redefine nothing, so nothing may change. The
// checksums were taken with the program as it was then.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace morvane {
namespace {

// FNV-1a, 64 bits: enough to tell one output from another.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

// The report with the run's own paths taken out.
std::string WithoutPaths(std::string report, const std::string& input, const std::string& output) {
  for (const std::string& path : {input, output}) {
    for (std::size_t at; (at = report.find(path)) != std::string::npos;) {
      report.replace(at, path.size(), "PATH");
    }
  }
  return report;
}

struct Rewrite {
  const char* wad;
  std::vector<std::string> options;
  std::uint64_t output;  // of the rewritten file
  std::uint64_t report;  // of what it printed, paths taken out
};

TEST(FreedoomBytes, AreAsBeforePatchesWereRead) {
  const std::vector<Rewrite> runs = {
      {FREEDOOM1_WAD, {"--seed", "7"}, 0x46c330d276086fa1u, 0x7390ee1e617596afu},
      {FREEDOOM1_WAD,
       {"--seed", "2024", "--only", "monsters,ammo"},
       0xa24415ec26e511c9u,
       0x68c54f063827e5dau},
      {FREEDOOM1_WAD, {"--seed", "7", "--exact"}, 0x9646f1e0d9bda435u, 0x20c2c21db4219bfbu},
      {FREEDOOM2_WAD, {"--seed", "7"}, 0xfa4a3dc4c0c808ebu, 0x986881f59c3035eeu},
      {FREEDOOM2_WAD,
       {"--seed", "2024", "--only", "monsters,ammo"},
       0x8177ccb25742945bu,
       0x37a77473eec31b9fu},
      {FREEDOOM2_WAD, {"--seed", "7", "--exact"}, 0x80d5f8dcc920f7d6u, 0xb278fba229786312u},
      {FREEDM_WAD, {"--seed", "7"}, 0xf0c25c294be50012u, 0xbbc7f99dad0e1c84u},
      {FREEDM_WAD,
       {"--seed", "2024", "--only", "monsters,ammo"},
       0x01e55ed8ce106bf0u,
       0x5b1024ab717ba170u},
      {FREEDM_WAD, {"--seed", "7", "--exact"}, 0xf0c25c294be50012u, 0xbbc7f99dad0e1c84u},
  };
  testing::TempDir dir;
  for (const Rewrite& run : runs) {
    SCOPED_TRACE(::testing::Message() << run.wad << " " << ::testing::PrintToString(run.options));
    ASSERT_TRUE(std::filesystem::exists(run.wad)) << "install Debian's freedoom and freedm";
    const std::string output = dir.File("out.wad");
    std::filesystem::remove(output);
    std::vector<std::string> args = run.options;
    for (const std::string arg : {"--output", output.c_str(), run.wad}) args.push_back(arg);
    const testing::ProgramResult result = testing::RunProgram(MORVANE_CLI, args, dir);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string report = WithoutPaths(result.out, run.wad, output);
    EXPECT_EQ(Checksum(testing::ReadText(output)), run.output);
    EXPECT_EQ(Checksum(report), run.report) << report;
  }
}

}  // namespace
}  // namespace morvane
