#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <new>
#include <set>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "support/expected_groups.h"
#include "support/fake_chooser.h"
#include "support/wad_builder.h"
#include "support/watched_file.h"
#include "ui/logic/application_title.h"
#include "ui/logic/button_command.h"
#include "ui/logic/dialog_start.h"
#include "ui/logic/edge_snapper.h"
#include "ui/logic/error_display_text.h"
#include "ui/logic/fade_in.h"
#include "ui/logic/form_layout.h"
#include "ui/logic/system_menu.h"

namespace morvane {
namespace {

using testing::FakeChooser;

TEST(ApplicationTitle, CutsAtTheFirstDotAndLowersAllButTheFirstCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABC.DEF.EXE", "Abc"},
      {"C:\\Games\\MORVANE.EXE", "Morvane"},
      {"/usr/bin/morvane", "morvane"},
      {"/opt/x/MorVane", "Morvane"},
      {"/opt/x.y/NAME", "Name"},   // dots in folders do not count
      {"МОРВАНЕ.EXE", "Морване"},  // Cyrillic lowers too
      {"ЁЛКА", "Ёлка"},
      {".hidden", ""},
      {"", ""},
      {"a", "a"},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(ApplicationTitle(path), title) << path;
}

TEST(ErrorDisplayText, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Cannot open file \"/a.wad\". No such file or directory",
       "Cannot open file \"/a.wad\". No such file or directory."},
      {"Ends with a stop.", "Ends with a stop."},
      {"Ends with a comma,", "Ends with a comma,"},  // ',' sorts before '.'
      {"Ends with a bang!", "Ends with a bang!"},
      {"Ends with a digit 7", "Ends with a digit 7."},
      {"Ends with a slash/", "Ends with a slash/."},
      {"Кириллица", "Кириллица."},
      {"", ""},
  };
  for (const auto& [message, text] : cases) EXPECT_EQ(ErrorDisplayText(message), text) << message;
}

std::vector<std::string> Captions(const WindowState& state) {
  std::vector<std::string> captions;
  for (const SystemMenuItem& item : SystemMenuItems(state)) {
    captions.push_back(item.command == SystemCommand::kSeparator ? "-" : item.caption);
  }
  return captions;
}

TEST(SystemMenu, ShowsOnlyTheItemsThatApply) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Captions({}), (V{"Mi&nimize", "Ma&ximize", "Ro&llUp", "-", "&Close"}));
  EXPECT_EQ(Captions({.maximized = true}), (V{"Mi&nimize", "&Restore", "Ro&llUp", "-", "&Close"}));
  EXPECT_EQ(Captions({.minimized = true}), (V{"Ma&ximize", "&Restore", "-", "&Close"}));
  EXPECT_EQ(Captions({.rolled_up = true}),
            (V{"Mi&nimize", "Ma&ximize", "&Restore", "-", "&Close"}));
  EXPECT_EQ(Captions({.maximized = true, .rolled_up = true}),
            (V{"Mi&nimize", "&Restore", "-", "&Close"}));
  EXPECT_EQ(SystemMenuItems({}).back().shortcut, "Alt+F4");
}

TEST(EdgeSnapper, SnapsEachEdgeWithinTenPixelsAndHoldsUntilDraggedFurther) {
  const ScreenRect area{0, 0, 1000, 700};
  struct Step {
    int drag_left, drag_top;  // where the drag alone would put the window
    int left, top;            // where it goes
  };
  // A 100x80 window dragged towards the top left corner and away again.
  const std::vector<Step> steps = {
      {50, 50, 50, 50},  // far from every edge
      {10, 50, 10, 50},  // exactly 10: not yet closer than 10
      {9, 50, 0, 50},    // closer: snaps flush
      {-5, 9, 0, 0},     // past the edge: stays flush; top snaps too
      {10, 10, 0, 0},    // 10 further: still held
      {11, 10, 11, 0},   // more than 10: the left edge lets go, the top holds
      {11, 11, 11, 11},     {895, 615, 900, 620},  // the right and bottom edges snap to theirs
      {889, 609, 889, 609},
  };
  EdgeSnapper snapper;
  for (const Step& s : steps) {
    const ScreenRect placed = snapper.Place({s.drag_left, s.drag_top, 100, 80}, area);
    EXPECT_EQ(placed, (ScreenRect{s.left, s.top, 100, 80}))
        << "drag to " << s.drag_left << "," << s.drag_top;
  }
}

TEST(EdgeSnapper, SnapsToAWorkAreaThatDoesNotStartAtZero) {
  EdgeSnapper snapper;
  const ScreenRect area{1920, 32, 1280, 992};  // a second monitor below a top panel
  EXPECT_EQ(snapper.Place({1925, 40, 200, 100}, area), (ScreenRect{1920, 32, 200, 100}));
  snapper.Reset();
  EXPECT_EQ(snapper.Place({2995, 920, 200, 100}, area), (ScreenRect{3000, 924, 200, 100}));
}

TEST(FadeIn, RisesInStepsOfTenOnlyAfterMoreThanFiveMilliseconds) {
  FadeIn fade;
  EXPECT_TRUE(fade.done());  // a window not being shown is opaque
  fade.Start();
  EXPECT_EQ(fade.opacity(), 0);
  EXPECT_FALSE(fade.Advance(5));  // exactly 5 ms: not more than 5
  EXPECT_TRUE(fade.Advance(1));
  EXPECT_EQ(fade.opacity(), 10);
  EXPECT_FALSE(fade.Advance(3));
  EXPECT_FALSE(fade.Advance(2));
  EXPECT_TRUE(fade.Advance(1));
  EXPECT_EQ(fade.opacity(), 20);
  int steps = 2;
  while (!fade.done()) steps += fade.Advance(6);
  EXPECT_EQ(fade.opacity(), 255);  // 250, then the last step stops at full
  EXPECT_EQ(steps, 26);
  EXPECT_FALSE(fade.Advance(100));
}

// A file in memory that hands its bytes over when the command is done with it.
struct CapturingFile : MemoryFile {
  CapturingFile(testing::Bytes bytes, testing::Bytes& out, std::string path = "memory.wad")
      : MemoryFile(std::move(bytes), std::move(path)), out(out) {}
  ~CapturingFile() override { out = this->bytes(); }
  testing::Bytes& out;
};

std::uint64_t ClockAtOne() { return 0x500000001ull; }  // low 32 bits: 1

TEST(FormLayout, ControlsSitInTabOrderTopToBottomInsideTheClientArea) {
  const ScreenRect client{0, 0, kFormClientWidth, kFormClientHeight};
  int boxes = 0;
  for (std::size_t i = 0; i < std::size(kFormControls); ++i) {
    const ScreenRect& r = kFormControls[i].rect;
    EXPECT_GE(r.left, client.left);
    EXPECT_GE(r.top, client.top);
    EXPECT_LE(r.right(), client.right());
    EXPECT_LE(r.bottom(), client.bottom());
    // In order from the top; the boxes' 25-pixel rows overlap by one pixel.
    if (i > 0) {
      EXPECT_GT(r.top, kFormControls[i - 1].rect.top) << kFormControls[i].object_name;
    }
    boxes += kFormControls[i].check_box;
  }
  EXPECT_FALSE(kFormControls[0].check_box);  // the button comes first
  EXPECT_EQ(boxes, 4);
}

TEST(FormLayout, TheButtonThenACheckBoxForEachCategoryOfTheTableInItsOrder) {
  struct Row {
    const char* object_name;
    const char* caption;
    int top;
  };
  const Row rows[] = {{"spSkinButton1", "Заменить", 8},
                      {"m", "Монстры", 39},
                      {"ar", "Броня", 63},
                      {"am", "Патроны", 87},
                      {"p", "Поверапы", 111}};
  ASSERT_EQ(kFormControls.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(kFormControls[i].object_name, rows[i].object_name);
    EXPECT_STREQ(kFormControls[i].caption, rows[i].caption);
    EXPECT_EQ(kFormControls[i].rect.top, rows[i].top);
    EXPECT_EQ(kFormControls[i].rect.left, 8);
    EXPECT_EQ(kFormControls[i].rect.width, 75);
    EXPECT_EQ(kFormControls[i].rect.height, 25);
  }
}

TEST(FormLayout, ScalesAsMulDivRoundsAndGivesCharacterHeightsForFonts) {
  const struct {
    int pixels, dpi, scaled;
  } cases[] = {
      {8, 96, 8},      {8, 192, 16}, {75, 120, 94},  // 93.75
      {2, 120, 3},                                   // 2.5 rounds away from zero
      {25, 144, 38},                                 // 37.5
      {-5, 144, -8},                                 // -7.5
      {153, 168, 268},                               // 267.75
      {0, 192, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
  }
  EXPECT_EQ(ScaleToDpi(ScreenRect{8, 39, 75, 25}, 192), (ScreenRect{16, 78, 150, 50}));
  // -MulDiv(8, dpi, 72), as Windows programs ask for 8 points.
  EXPECT_EQ(FontHeightForDpi(8, 96), -11);
  EXPECT_EQ(FontHeightForDpi(8, 120), -13);
  EXPECT_EQ(FontHeightForDpi(8, 144), -16);
  EXPECT_EQ(FontHeightForDpi(8, 192), -21);
}

TEST(FormLayout, CaptionButtonsSitInARowAtTheRightAndTheSystemMenuAtTheLeft) {
  for (int dpi : {96, 120, 192}) {
    SCOPED_TRACE(dpi);
    const int bar = ScaleToDpi(kFormClientWidth, dpi);
    const ScreenRect menu = CaptionButtonPlace(CaptionButton::kSystemMenu, bar, dpi);
    EXPECT_EQ(menu.left, ScaleToDpi(1, dpi));
    ScreenRect last = menu;
    for (CaptionButton button : {CaptionButton::kRollUp, CaptionButton::kMinimize,
                                 CaptionButton::kMaximize, CaptionButton::kClose}) {
      const ScreenRect r = CaptionButtonPlace(button, bar, dpi);
      EXPECT_GE(r.left, last.right());  // in order, apart
      EXPECT_EQ(r.width, ScaleToDpi(17, dpi));
      EXPECT_EQ(r.height, ScaleToDpi(16, dpi));
      EXPECT_EQ(r.top, ScaleToDpi(2, dpi));
      EXPECT_LE(r.bottom(), ScaleToDpi(kSkinCaptionHeight, dpi));
      last = r;
    }
    EXPECT_LE(last.right(), bar);
    EXPECT_GE(last.right(), bar - ScaleToDpi(1, dpi) - 1);  // flush right, but for the margin
  }
  // At 96 pixels per inch, as the Qt window's row puts them.
  EXPECT_EQ(CaptionButtonPlace(CaptionButton::kClose, 153, 96), (ScreenRect{135, 2, 17, 16}));
  EXPECT_EQ(CaptionButtonPlace(CaptionButton::kRollUp, 153, 96), (ScreenRect{84, 2, 17, 16}));
}

TEST(ButtonCommand, SeedsThenRewritesTheChosenFileWithTheSwitchesAsTheyStand) {
  // Types whose draws from state 1 are known, which the clock's seed gives.
  testing::WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes(testing::kStateOneTypes));
  const testing::Bytes before = builder.Build();
  for (const bool armor_only : {false, true}) {
    testing::Bytes after;
    FakeChooser chooser("/maps/a.wad");
    RandomSource random(ClockAtOne);
    random.RandomState = 12345;
    RunButtonCommand(random, chooser, FileAccess{[&](const std::string& path) {
                       EXPECT_EQ(path, "/maps/a.wad");
                       return std::make_unique<CapturingFile>(before, after);
                     }},
                     [&] {
                       CategorySwitches switches;
                       if (armor_only) {
                         switches = CategorySwitches::None();
                         switches.Set(Category::kArmor, true);
                       }
                       return switches;
                     });
    EXPECT_EQ(chooser.asked, 1);
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::uint16_t> types;
    for (int i = 0; i < 9; ++i) {
      types.push_back(testing::Get16(after, builder.lump_offset(1) + 10 * i + 6));
    }
    if (armor_only) {
      // Only 2011 and 2014 draw: 0 then 1 of 2 from state 1, so 2011 and 2015.
      EXPECT_EQ(types, (std::vector<std::uint16_t>{9, 16, 2011, 17, 2023, 3005, 2015, 67, 0}));
    } else {
      EXPECT_EQ(types, testing::kStateOneResults);
    }
  }
}

// The window reads what the chosen file holds: what its own patches
// redefine is kept, as the command line keeps it.
TEST(ButtonCommand, KeepsWhatTheChosenFilesOwnPatchesRedefine) {
  const std::vector<std::uint16_t> types = {3001, 3004, 9, 3001, 65, 3006, 3001, 2011, 2012};
  testing::WadBuilder builder;
  builder.Add("DEHACKED", testing::BytesOf("Thing 12 (Imp)\nHit points = 300\n"));
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes(types));
  const testing::Bytes before = builder.Build();
  testing::Bytes after;
  FakeChooser chooser("/maps/mod.wad");
  RandomSource random(ClockAtOne);
  RunButtonCommand(random, chooser, FileAccess{[&](const std::string&) {
                     return std::make_unique<CapturingFile>(before, after);
                   }},
                   [] { return CategorySwitches{}; });
  // As the walk draws from the clock's seed.
  MemoryFile expected(before);
  RandomSource from_one;
  from_one.RandomState = 1;
  UpdateWadMaps(expected, {}, from_one);
  EXPECT_EQ(after, expected.bytes());
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::uint16_t type = testing::Get16(after, builder.lump_offset(2) + 10 * i + 6);
    // An imp stays one, and no other thing becomes one.
    EXPECT_EQ(type == 3001, types[i] == 3001) << i << ": " << type;
  }
  EXPECT_NE(after, before);
}

TEST(ButtonCommand, SeedsAlsoWhenTheUserCancelsAndOpensNothing) {
  FakeChooser chooser(std::nullopt);
  RandomSource random(ClockAtOne);
  random.RandomState = 777;
  bool opened = false;
  RunButtonCommand(random, chooser,
                   FileAccess{[&](const std::string&) -> std::unique_ptr<RandomAccessFile> {
                     opened = true;
                     return nullptr;
                   }},
                   [] { return CategorySwitches{}; });
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(random.RandomState, 1u);
}

TEST(ButtonCommand, LetsTheOpenErrorOut) {
  FakeChooser chooser("/maps/held.wad");
  RandomSource random;
  EXPECT_THROW(
      RunButtonCommand(random, chooser,
                       FileAccess{[](const std::string& path) -> std::unique_ptr<RandomAccessFile> {
                         throw FileError(FileError::Kind::kOpen, path, "The file is in use");
                       }},
                       [] { return CategorySwitches{}; }),
      FileError);
}

// An archive whose every entry is encrypted, as far as the walk can tell.
struct LockedArchive : Archive {
  std::vector<ArchiveEntry> entries = {{"maps/MAP01.wad", 100, false}};
  std::span<const ArchiveEntry> Entries() const override { return entries; }
  void Extract(std::size_t index, RandomAccessFile&) override {
    throw FileError::Damaged(FileFormat::kArchive, "/maps/a.pk3", "it is encrypted",
                             entries[index].name);
  }
  void Replace(std::size_t, RandomAccessFile&) override {}
  void WriteTo(RandomAccessFile&, const std::function<bool()>&) override {}
};

// The window shows no report: a file not one map of which could be read is
// an error in its box, where silence would read as success; so is a file
// left as it was because a patch could not be read, though the run went
// well. A file that holds no map of Doom's is no error.
TEST(ButtonCommand, AFileNoMapOfWhichCouldBeReadIsAnErrorTheWindowShows) {
  testing::WadBuilder damaged;
  damaged.Add("MAP01").Add("TEXTMAP", testing::BytesOf("thing {")).Add("ENDMAP");
  testing::WadBuilder hexen;
  hexen.Add("MAP01").Add("TEXTMAP", testing::BytesOf("namespace = \"hexen\";")).Add("ENDMAP");
  const std::vector<std::uint16_t> things = {3001, 3004, 9, 2011, 2048};
  testing::WadBuilder no_text;
  no_text.Add("DECORATE", testing::BytesOf(std::string("actor A {}\n\0", 12)));
  no_text.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes(things));
  testing::WadBuilder handler;
  handler.Add("ZSCRIPT", testing::BytesOf("class H : EventHandler {\n"
                                          "  override class<Actor> CheckReplacement() {}\n}\n"));
  handler.Add("MAPINFO", testing::BytesOf("GameInfo { AddEventHandlers = \"H\" }\n"));
  handler.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes(things));
  testing::WadBuilder hexen_no_text;
  hexen_no_text.Add("DECORATE", testing::BytesOf(std::string("\0", 1)));
  hexen_no_text.Add("MAP01").Add("TEXTMAP", testing::BytesOf("namespace = \"hexen\";"));
  hexen_no_text.Add("ENDMAP");
  struct Case {
    std::string path;
    testing::Bytes bytes;
    std::string error;      // the start of the message; "" for none
    std::string told = {};  // what it returns for the error display, where no error
  };
  const std::vector<Case> cases = {
      {"/maps/d.wad", damaged.Build(),
       "Cannot read file \"/maps/d.wad\". Its one map could not be read (MAP01: its TEXTMAP does "
       "not parse: line 1, "},
      {"/maps/a.pk3", testing::BytesOf("PK\3\4 an archive"),
       "Cannot read file \"/maps/a.pk3\". Its one WAD entry could not be read (maps/MAP01.wad: it "
       "is encrypted)"},
      {"/maps/h.wad", hexen.Build(), ""},
      {"/maps/n.wad", no_text.Build(), "",
       "Nothing changed in \"/maps/n.wad\": the patch DECORATE could not be read (a NUL byte at "
       "offset 11, so it is no text), so every listed type was kept"},
      {"/maps/e.wad", handler.Build(), "",
       "Nothing changed in \"/maps/e.wad\": the patch MAPINFO could not be read for what it "
       "replaces (it registers the event handler H, whose CheckReplacement in ZSCRIPT may replace "
       "any class), so every listed type was kept"},
      // Its one map is another game's: the patch is not why nothing changed.
      {"/maps/hn.wad", hexen_no_text.Build(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakeChooser chooser(c.path);
    RandomSource random;
    testing::Bytes after;
    const FileAccess access{
        [&](const std::string& path) {
          return std::make_unique<CapturingFile>(c.bytes, after, path);
        },
        [](const std::string& path) { return std::make_unique<MemoryFileStore>(path); },
        [](RandomAccessFile&) { return std::make_unique<LockedArchive>(); }};
    try {
      EXPECT_EQ(RunButtonCommand(random, chooser, access, [] { return CategorySwitches{}; }),
                c.told);
      EXPECT_EQ(c.error, "") << "no error";
    } catch (const FileError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.error) && !c.error.empty())
          << error.what();
    }
    EXPECT_EQ(after, c.bytes);
  }
}

// Memory that runs out is an error in words in the window's box, naming
// what was being read where the core knows it; nothing is written.
TEST(ButtonCommand, MemoryThatRunsOutIsAnErrorInWords) {
  testing::WadBuilder builder;
  builder.Add("ZSCRIPT", testing::BytesOf("#include \"actors\"\n"));
  builder.Add("ACTORS", testing::BytesOf("class A : Actor replaces DoomImp {}\n"));
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes({3001, 3004, 9}));
  const testing::Bytes wad = builder.Build();
  struct Case {
    const char* what;
    std::int64_t offset;  // the read that runs out
    std::string error;
  };
  const std::vector<Case> cases = {
      {"an include of a patch", static_cast<std::int64_t>(builder.lump_offset(1)),
       "Ran out of memory reading the patch ZSCRIPT of \"/maps/big.wad\""},
      {"the directory", testing::Get32(wad, 8), "Ran out of memory reading \"/maps/big.wad\""},
  };
  // The file's bytes, as the command leaves them.
  struct Kept : testing::WatchedFile {
    Kept(testing::Bytes bytes, testing::Bytes& out)
        : WatchedFile(std::move(bytes), "/maps/big.wad"), out(out) {}
    ~Kept() override { out = bytes(); }
    testing::Bytes& out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeChooser chooser("/maps/big.wad");
    RandomSource random;
    testing::Bytes after;
    const FileAccess access{[&](const std::string&) {
      auto file = std::make_unique<Kept>(wad, after);
      file->on_read = [&](std::int64_t offset) {
        if (offset == c.offset) throw std::bad_alloc();
      };
      return file;
    }};
    try {
      RunButtonCommand(random, chooser, access, [] { return CategorySwitches{}; });
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::kOutOfMemory);
      EXPECT_EQ(std::string(error.what()), c.error);
    }
    EXPECT_TRUE(after == wad);
  }
}

TEST(DialogStart, GivenFileFolderOrNeitherThenTheProgramsFolderIfTheUserCanAddFilesThere) {
  // A small file system: what each path is, and the folders the user may add files to.
  const std::map<std::string, PathKind> kinds = {
      {"/", PathKind::kFolder},
      {"/home/u", PathKind::kFolder},
      {"/home/u/wads", PathKind::kFolder},
      {"/home/u/wads/", PathKind::kFolder},
      {"/home/u/wads/doom2.wad", PathKind::kFile},
      {"/home/u/wads/a\\b.wad", PathKind::kFile},
      {"/map.wad", PathKind::kFile},
      {"/usr/bin", PathKind::kFolder},
      {"/usr/share/doom", PathKind::kFolder},
      {"/usr/share/doom/freedoom2.wad", PathKind::kFile},
      {"/opt/morvane", PathKind::kFolder},
      {"C:\\", PathKind::kFolder},
      {"C:\\Games", PathKind::kFolder},
      {"C:\\Games\\DOOM2.WAD", PathKind::kFile},
      {"C:\\DOOM2.WAD", PathKind::kFile},
      {"C:/Games/x.wad", PathKind::kFile},
      {"\\\\server\\share\\x.wad", PathKind::kFile},
      {"C:\\Program Files\\Morvane", PathKind::kFolder},
      {"C:\\Users\\u\\Documents", PathKind::kFolder},
  };
  const std::set<std::string> writable = {"/home/u", "/home/u/wads", "/opt/morvane",
                                          "C:\\Users\\u\\Documents"};
  struct Case {
    std::string program, given, home;
    std::string_view separators;
    DialogStart start;
  };
  const std::string bin = "/usr/bin", opt = "/opt/morvane", home = "/home/u";
  const std::string_view posix = "/", windows = "\\/";
  const std::vector<Case> cases = {
      {bin, "/home/u/wads/doom2.wad", home, posix, {"/home/u/wads", "doom2.wad"}},
      {bin, "/map.wad", home, posix, {"/", "map.wad"}},
      // The user's choice stands, even where files cannot be added.
      {opt, "/usr/share/doom/freedoom2.wad", home, posix, {"/usr/share/doom", "freedoom2.wad"}},
      {bin, "/home/u/wads", home, posix, {"/home/u/wads", ""}},
      {bin, "/home/u/wads/", home, posix, {"/home/u/wads/", ""}},
      {bin, "/", home, posix, {"/", ""}},
      // Not there: its name in its folder, where the dialog refuses it.
      {bin, "/home/u/wads/new.wad", home, posix, {"/home/u/wads", "new.wad"}},
      {bin, "/home/u/wads/new.wad/", home, posix, {"/home/u/wads", "new.wad"}},
      // Its folder not there either, or a file: as if nothing was given.
      {bin, "/home/u/gone/x.wad", home, posix, {"/home/u", ""}},
      {opt, "/home/u/gone/x.wad", home, posix, {"/opt/morvane", ""}},
      {bin, "/home/u/wads/doom2.wad/x", home, posix, {"/home/u", ""}},
      // A backslash is part of a name where it parts nothing.
      {bin, "/home/u/wads/a\\b.wad", home, posix, {"/home/u/wads", "a\\b.wad"}},
      // Nothing given.
      {opt, "", home, posix, {"/opt/morvane", ""}},
      {bin, "", home, posix, {"/home/u", ""}},
      {bin, "", "", posix, {"/usr/bin", ""}},
      {bin, "", "/home/gone", posix, {"/usr/bin", ""}},
      {"/opt/gone", "", home, posix, {"/home/u", ""}},
      // Windows paths.
      {"C:\\Program Files\\Morvane",
       "C:\\Games\\DOOM2.WAD",
       "C:\\Users\\u\\Documents",
       windows,
       {"C:\\Games", "DOOM2.WAD"}},
      {"C:\\Program Files\\Morvane", "C:\\DOOM2.WAD", "", windows, {"C:\\", "DOOM2.WAD"}},
      {"C:\\Program Files\\Morvane", "C:/Games/x.wad", "", windows, {"C:/Games", "x.wad"}},
      {"C:\\Program Files\\Morvane",
       "\\\\server\\share\\x.wad",
       "",
       windows,
       {"\\\\server\\share", "x.wad"}},
      {"C:\\Program Files\\Morvane", "C:\\", "", windows, {"C:\\", ""}},
      {"C:\\Program Files\\Morvane",
       "",
       "C:\\Users\\u\\Documents",
       windows,
       {"C:\\Users\\u\\Documents", ""}},
      {"C:\\Users\\u\\Documents",
       "",
       "C:\\Users\\u\\Documents",
       windows,
       {"C:\\Users\\u\\Documents", ""}},
  };
  for (const Case& c : cases) {
    DialogStartFacts facts{c.program,
                           c.given,
                           c.home,
                           c.separators,
                           [&](const std::string& path) {
                             const auto found = kinds.find(path);
                             return found == kinds.end() ? PathKind::kMissing : found->second;
                           },
                           [&](const std::string& folder) { return writable.count(folder) > 0; }};
    const DialogStart start = FirstDialogStart(facts);
    EXPECT_EQ(start.folder, c.start.folder) << c.program << " | " << c.given;
    EXPECT_EQ(start.name, c.start.name) << c.program << " | " << c.given;
  }
}

}  // namespace
}  // namespace morvane
