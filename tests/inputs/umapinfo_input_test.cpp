// The one UMAPINFO loader, over a WAD, a WAD in an archive and an archive:
// which entry it takes, and the words of its notes.

#include "inputs/umapinfo_input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/zip_container.h"
#include "io/memory_file.h"
#include "support/fake_archive.h"
#include "support/wad_builder.h"
#include "wad/wad_directory.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::WadBuilder;

using Notes = std::vector<std::pair<std::string, std::string>>;

struct Loaded {
  std::optional<Umapinfo> umapinfo;
  Notes notes;
};

Loaded Load(EntryContainer& container) {
  Loaded loaded;
  loaded.umapinfo = LoadUmapinfo(container, [&](const std::string& entry, const std::string& note) {
    loaded.notes.emplace_back(entry, note);
  });
  return loaded;
}

const std::string kBoss = "MAP MAP07 { bossaction = Zombieman, 11, 666 }\n";
const std::string kDefault = "; the default boss rules apply";

Loaded LoadWad(const Bytes& bytes, const std::string& where = {}) {
  MemoryFile file(bytes, "/maps/x.wad");
  WadDirectory directory(file, where);
  return Load(directory);
}

TEST(UmapinfoInput, AWadsIsItsLastLumpNamedExactlySo) {
  WadBuilder builder;
  builder.Add("UMAPINFO", BytesOf("MAP MAP01 { bossaction = clear }\n"));
  builder.Add("UMAPINFO", BytesOf(kBoss));
  builder.Add("umapinfo", BytesOf("this does not parse {"));
  const Loaded loaded = LoadWad(builder.Build());
  ASSERT_TRUE(loaded.umapinfo);
  EXPECT_EQ(loaded.umapinfo->maps.count("MAP07"), 1u);
  EXPECT_EQ(loaded.umapinfo->maps.count("MAP01"), 0u);
  EXPECT_EQ(loaded.notes, Notes{});

  WadBuilder lower;
  lower.Add("umapinfo", BytesOf(kBoss));
  EXPECT_FALSE(LoadWad(lower.Build()).umapinfo);
}

void SetLump(Bytes& wad, std::size_t index, std::int64_t offset, std::int64_t size) {
  const std::size_t entry = testing::Get32(wad, 8) + 16 * index;
  testing::Set32(wad, entry, static_cast<std::uint32_t>(offset));
  testing::Set32(wad, entry + 4, static_cast<std::uint32_t>(size));
}

TEST(UmapinfoInput, AWadsNotesNameTheLumpAndTheEntryThatHoldsTheWad) {
  struct Row {
    const char* what;
    std::string text;
    std::int64_t offset, size;  // size -1: as built
    std::string note;           // the note's text, or how it starts
    bool read;                  // a UMAPINFO comes back, even an empty one
  };
  const Row rows[] = {
      {"too large", kBoss, 12, (4 << 20) + 1,
       "UMAPINFO is larger than 4 MiB and was not read" + kDefault, false},
      {"outside", kBoss, 12, 4000, "UMAPINFO lies outside the file and was not read" + kDefault,
       false},
      {"not parsed", "MAP MAP01 {", 0, -1, "UMAPINFO does not parse (line 1: ", false},
      {"a warning", "MAP MAP01 { bossaction = NoSuchThing, 11, 3 }\n", 0, -1,
       "UMAPINFO line 1: ", true},
      // A negative size reads as no text: a UMAPINFO of no maps.
      {"a negative size", kBoss, 12, -5, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WadBuilder builder;
    builder.Add("UMAPINFO", BytesOf(row.text));
    Bytes wad = builder.Build();
    if (row.size != -1) SetLump(wad, 0, row.offset, row.size);
    for (const std::string where : {"", "maps/MAP01.wad"}) {
      const Loaded loaded = LoadWad(wad, where);
      EXPECT_EQ(loaded.umapinfo.has_value(), row.read);
      if (row.note.empty()) {
        EXPECT_EQ(loaded.notes, Notes{});
        continue;
      }
      ASSERT_EQ(loaded.notes.size(), 1u);
      EXPECT_EQ(loaded.notes[0].first, where);
      EXPECT_TRUE(loaded.notes[0].second.starts_with(row.note)) << loaded.notes[0].second;
      if (!row.note.ends_with(" ")) EXPECT_EQ(loaded.notes[0].second, row.note);
    }
  }
}

using Entries = std::vector<std::pair<std::string, std::string>>;

struct Archived {
  explicit Archived(const Entries& entries, const std::string& damaged = {}) {
    testing::ArchiveFixture fixture;
    for (const auto& [name, text] : entries) fixture.Add(name, BytesOf(text), name == damaged);
    archive.items = fixture.items;
    for (const auto& item : fixture.items) archive.entries.push_back(item.entry);
  }
  testing::FakeArchive archive;
  MemoryFile file{BytesOf("PK\3\4"), "/maps/x.pk3"};
  ZipContainer zip{file, archive};
};

TEST(UmapinfoInput, AnArchivesIsItsLastRootEntryOfThatStemInAnyCase) {
  Archived archived(Entries{{"UMAPINFO.txt", "MAP MAP01 { bossaction = clear }\n"},
                            {"umapinfo", kBoss},
                            {"maps/UMAPINFO", "not read {"},
                            {"UMAPINFO/", ""}});
  const Loaded loaded = Load(archived.zip);
  ASSERT_TRUE(loaded.umapinfo);
  EXPECT_EQ(loaded.umapinfo->maps.count("MAP07"), 1u);
  EXPECT_EQ(loaded.notes, Notes{});
}

TEST(UmapinfoInput, AnArchivesNotesNameTheEntry) {
  Archived damaged(Entries{{"umapinfo.lmp", kBoss}}, "umapinfo.lmp");
  Loaded loaded = Load(damaged.zip);
  EXPECT_FALSE(loaded.umapinfo);
  // The entry is named twice, as the walk has always said it.
  EXPECT_EQ(loaded.notes, (Notes{{"umapinfo.lmp",
                                  "entry \"umapinfo.lmp\": its data does not match its checksum "
                                  "(CRC)" +
                                      kDefault}}));

  Archived large(Entries{{"UMAPINFO", kBoss}});
  large.archive.entries[0].size = (4 << 20) + 1;
  loaded = Load(large.zip);
  EXPECT_FALSE(loaded.umapinfo);
  EXPECT_EQ(loaded.notes,
            (Notes{{"UMAPINFO", "is larger than 4 MiB and was not read" + kDefault}}));

  Archived unparsed(Entries{{"UMAPINFO.txt", "MAP MAP01 {"}});
  loaded = Load(unparsed.zip);
  EXPECT_FALSE(loaded.umapinfo);
  ASSERT_EQ(loaded.notes.size(), 1u);
  EXPECT_EQ(loaded.notes[0].first, "UMAPINFO.txt");
  EXPECT_TRUE(loaded.notes[0].second.starts_with("does not parse (line 1: "))
      << loaded.notes[0].second;
  EXPECT_TRUE(loaded.notes[0].second.ends_with(kDefault)) << loaded.notes[0].second;
}

}  // namespace
}  // namespace morvane
