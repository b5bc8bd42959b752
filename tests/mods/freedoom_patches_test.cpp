// Freedoom's own patches (frame brightness, par times, strings) redefine
// nothing: its IWADs shuffle as they would without them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mods/dehacked.h"
#include "mods/redefined_types.h"
#include "mods/zdoom_lumps.h"
#include "support/temp_dir.h"
#include "support/wad_lumps.h"

namespace morvane {
namespace {

TEST(FreedoomPatches, RedefineNothing) {
  for (const char* path : {FREEDOOM1_WAD, FREEDOOM2_WAD, FREEDM_WAD}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(std::filesystem::exists(path)) << "install Debian's freedoom package";
    RedefinedTypes redefined;
    int patches = 0;
    for (const testing::WadLump& lump : testing::ReadWadLumps(testing::ReadBytes(path))) {
      const std::string text = testing::TextOf(lump.data);
      if (lump.name() == "DEHACKED") {
        ++patches;
        ReadDehacked(text, lump.name(), redefined);
      } else if (const std::optional<ZdoomLump> kind = ZdoomLumpOfName(lump.name())) {
        ++patches;
        ReadZdoomLump(*kind, text, lump.name(), nullptr, redefined);
      }
    }
    EXPECT_GE(patches, 1);  // each has its DEHACKED lump; FreeDM a ZMAPINFO too
    EXPECT_TRUE(redefined.empty()) << ::testing::PrintToString(DescribeRedefinitions(redefined));
    EXPECT_TRUE(redefined.notes().empty());
  }
}

}  // namespace
}  // namespace morvane
