// One file's patch reading: what it reads once, its bound, its asks to stop,
// and the report's lines on it, counted by kind and with names cut short.

#include "inputs/patch_reading.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "mods/dehacked.h"
#include "mods/patch_budget.h"
#include "mods/patch_lumps.h"
#include "mods/zdoom_lumps.h"

namespace morvane {
namespace {

TEST(CountedLines, KeepTheFirstFewOfEachKindAndCountTheRest) {
  CountedLines lines;
  for (int i = 1; i <= 5; ++i) lines.Add("missing", "a" + std::to_string(i));
  lines.Add("nul", "b1");
  lines.Add("missing", "a6");
  lines.Add("deep", "c1");
  lines.Add("nul", "b2");
  EXPECT_EQ(lines.Texts(),
            (std::vector<std::string>{"a1", "a2", "a3", "and 3 more like it", "b1", "c1", "b2"}));
  ASSERT_EQ(lines.lines().size(), 6u);
  EXPECT_EQ(lines.lines()[2].more, 3);
  EXPECT_EQ(lines.lines()[3].more, 0);
}

TEST(CountedLines, CountsAreWrittenWithThousands) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {65536, "65,536"},
      {1199990, "1,199,990"},
      {-1234567, "-1,234,567"},
      {1000000000000, "1,000,000,000,000"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(WithThousands(number), text);
  EXPECT_EQ(MoreLikeIt(1199990), "and 1,199,990 more like it");
}

TEST(NameInLine, CutsALongNameAtTheStartOfACharacter) {
  const std::string at_bound(kMaxNameInLine, 'a');
  EXPECT_EQ(NameInLine("DECORATE"), "DECORATE");
  EXPECT_EQ(NameInLine(at_bound), at_bound);
  EXPECT_EQ(NameInLine(at_bound + "b"), at_bound + "...");
  // A two-byte character across the bound goes whole.
  const std::string across = std::string(kMaxNameInLine - 1, 'a') + "\xC3\xA9" + "zz";
  EXPECT_EQ(NameInLine(across), std::string(kMaxNameInLine - 1, 'a') + "...");
}

TEST(PatchBudget, TakesEachPieceOnceForEachWayItIsRead) {
  RedefinedTypes redefined;
  PatchBudget reading(redefined, "mod.wad");
  const PatchPiece lump{0, 12, 40};
  EXPECT_TRUE(reading.Take(lump, PatchWay::kDecorate, 40));
  EXPECT_FALSE(reading.Take(lump, PatchWay::kDecorate, 40));
  EXPECT_TRUE(reading.Take(lump, PatchWay::kZscript, 40));
  EXPECT_TRUE(reading.Take(PatchPiece{0, 12, 41}, PatchWay::kDecorate, 41));
  EXPECT_TRUE(reading.Take(PatchPiece{1, 12, 40}, PatchWay::kDecorate, 40));  // another WAD's
  // With no place known, every reading counts.
  EXPECT_TRUE(reading.Take(std::nullopt, PatchWay::kDehacked, 40));
  EXPECT_TRUE(reading.Take(std::nullopt, PatchWay::kDehacked, 40));
  EXPECT_TRUE(redefined.empty());
}

TEST(PatchBudget, PastItsBoundTheSetIsUnreadableOnceAndNothingMoreIsRead) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> sizes;  // taken one after another, each at its own place
    std::size_t taken;                // how many of them were
    std::string reason;
  };
  const std::string text_reason =
      "mod.wad: unreadable (its patches come to over 64 MiB of text in all, includes counted)";
  const std::vector<Case> cases = {
      {"the text, to the byte", {kMaxPatchText - 1, 1, 1, 1}, 2, text_reason},
      {"the text, in one piece", {kMaxPatchText + 1, 1}, 0, text_reason},
      {"the pieces", std::vector<std::int64_t>(kMaxPatchPieces + 2, 0),
       static_cast<std::size_t>(kMaxPatchPieces),
       "mod.wad: unreadable (its patches and their includes are more than 65,536 pieces)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RedefinedTypes redefined;
    PatchBudget reading(redefined, "mod.wad");
    std::size_t taken = 0;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const PatchPiece piece{0, static_cast<std::int64_t>(i), c.sizes[i]};
      if (reading.Take(piece, PatchWay::kDecorate, c.sizes[i])) ++taken;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_TRUE(reading.spent());
    EXPECT_EQ(redefined.unreadable_reasons(), std::vector<std::string>{c.reason});
  }
}

TEST(PatchBudget, MemoryRunningOutIsAnErrorThatNamesThePatchAndTheFile) {
  RedefinedTypes redefined;
  PatchBudget reading(redefined, "/mods/mod.wad");
  try {
    ReadPatch(reading, "maps/MAP01.wad DECORATE", [] { throw std::bad_alloc(); });
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kOutOfMemory);
    EXPECT_EQ(std::string(error.what()),
              "Ran out of memory reading the patch maps/MAP01.wad DECORATE of \"/mods/mod.wad\"");
  }
}

struct Stopped {};

// The readers ask whether to stop once for each kStopStep bytes they get
// through, whatever the lines are made of, and a stop ends the reading there.
TEST(PatchBudget, ReadersAskToStopAtEachStepOfText) {
  struct Case {
    const char* what;
    PatchLump kind;
    std::string line;
    // How many times the text is read: a DEHACKED text once as dsda-doom
    // reads it and once as GZDoom does (chocolate-doom reads none without
    // its signature line), each reading asking at each step.
    int readings = 1;
  };
  const std::vector<Case> cases = {
      {"DEHACKED lines", PatchLump::kDehacked, "Thing 1\nSpeed = 2\n\n", 2},
      {"DEHACKED comment lines", PatchLump::kDehacked, "# a comment\n", 2},
      {"DECORATE actors", PatchLump::kDecorate, "actor A : Actor { Health 10 }\n"},
      {"DECORATE comments", PatchLump::kDecorate, "// a comment\n"},
      {"MAPINFO comments", PatchLump::kMapinfo, "; a comment\n"},
      {"ZSCRIPT punctuation", PatchLump::kZscript, "{}{}{}{}{}{};\n"},
      {"ZSCRIPT strings", PatchLump::kZscript, "\"a\"\"b\"'c'\n"},
  };
  constexpr std::size_t kSteps = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    while (text.size() < kSteps * kStopStep) text += c.line;
    RedefinedTypes redefined;
    int asks = 0;
    PatchBudget counting(redefined, "mod.wad", [&] { ++asks; });
    ReadPatchLump(c.kind, text, "LUMP", nullptr, counting);
    // None at the start, which the caller asks before.
    EXPECT_GE(asks, c.readings * (static_cast<int>(kSteps) - 1));
    EXPECT_LE(asks, c.readings * static_cast<int>(kSteps));

    // Stopped at the third ask, the reading never gets to the imp at the end.
    const std::string imp = c.kind == PatchLump::kDehacked ? "\nThing 12\nSpeed = 1\n"
                                                           : "\nactor I replaces DoomImp {}\n";
    int stop_asks = 0;
    RedefinedTypes stopped;
    PatchBudget stopping(stopped, "mod.wad", [&] {
      if (++stop_asks == 3) throw Stopped();
    });
    EXPECT_THROW(ReadPatchLump(c.kind, text + imp, "LUMP", nullptr, stopping), Stopped);
    EXPECT_FALSE(stopped.Contains(3001));
  }
}

}  // namespace
}  // namespace morvane
