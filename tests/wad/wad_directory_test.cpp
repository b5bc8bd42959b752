// A WAD's directory and the index of its maps: each map's damage, judged
// once, in the words a report gives; the maps that share a THINGS lump; and
// the files refused before anything is said of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "support/wad_builder.h"
#include "wad/opened_wad.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::WadBuilder;

// Points directory entry `index` of `wad` at other bytes.
void SetLump(Bytes& wad, std::size_t index, std::int64_t offset, std::int64_t size) {
  // The header keeps the directory's offset at byte 8, and an entry takes 16 bytes: offset, size,
  // then eight bytes of name. In OneMap() the directory is at 46, so entry 1 starts at 62.
  const std::size_t entry = testing::Get32(wad, 8) + 16 * index;
  // The cast wraps a negative value into its 32-bit pattern, so -5 is stored as 0xFFFFFFFB and a
  // signed reader gets -5 back. Nothing is range-checked here, and the lump's old bytes stay in
  // the file without an entry that names them.
  testing::Set32(wad, entry, static_cast<std::uint32_t>(offset));
  testing::Set32(wad, entry + 4, static_cast<std::uint32_t>(size));
}

std::int64_t DirectoryOffset(const Bytes& wad) { return testing::Get32(wad, 8); }

// MAP01 with a THINGS lump (entry 1) and a LINEDEFS lump (entry 2).
WadBuilder OneMap() {
  // Built, this is 94 bytes: the 12-byte header, THINGS at 12 to 31, LINEDEFS at 32 to 45, and
  // three directory entries from 46. The refusal rows quote the 46 and the 94 in their messages,
  // so a change here must be carried over to them.
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9}));
  builder.Add("LINEDEFS", Bytes(14, std::byte{1}));
  return builder;
}

// MAP01 as a UDMF map: marker, TEXTMAP (entry 1), ENDMAP; then a lump DATA
// (entry 3).
WadBuilder OneUdmfMap() {
  // The trailing DATA lump gives the rows a neighbour to move about while the TEXTMAP stays as
  // built, so damage caused by another lump can be told from the TEXTMAP's own.
  WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP", BytesOf("namespace = \"doom\";\n")).Add("ENDMAP");
  builder.Add("DATA", Bytes(20, std::byte{2}));
  return builder;
}

// `damage_entry` is -1 where the map's own lump alone is at fault. For shared bytes it is the
// directory entry of the other lump. For a lump shared across formats it is the other map's number
// in the index: MAP01 holds 1 for MAP02, whose marker is entry 2.
struct MapDamage {
  LumpDamage damage;
  std::int32_t damage_entry;
  std::string words;
};

struct DamageRow {
  const char* what;
  std::function<Bytes()> build;
  bool check_for_rebuild;  // as a file with a TEXTMAP is checked before its walk
  std::vector<MapDamage> maps;
};

class DirectoryDamage : public ::testing::TestWithParam<DamageRow> {};

TEST_P(DirectoryDamage, EachMapIsJudgedOnceAndSaysWhy) {
  const DamageRow& row = GetParam();
  MemoryFile file(row.build(), "/maps/x.wad");
  OpenedWad wad(file);
  if (row.check_for_rebuild) wad.maps.CheckForRebuild(false);
  // This has to be an ASSERT: with fewer maps than expected, Map(n) below would give null and be
  // dereferenced.
  ASSERT_EQ(wad.maps.maps_in_file(), static_cast<std::int64_t>(row.maps.size()));
  for (std::size_t n = 0; n < row.maps.size(); ++n) {
    SCOPED_TRACE(n);
    const WadMap& map = *wad.maps.Map(n);
    EXPECT_EQ(map.damage, row.maps[n].damage);
    EXPECT_EQ(map.damage_entry, row.maps[n].damage_entry);
    EXPECT_EQ(map.damaged(), row.maps[n].damage != LumpDamage::kNone);
    EXPECT_EQ(wad.maps.Damage(map), row.maps[n].words);
  }
  EXPECT_EQ(wad.maps.Map(row.maps.size()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DirectoryDamage,
    ::testing::Values(
        DamageRow{"whole", [] { return OneMap().Build(); }, false, {{LumpDamage::kNone, -1, ""}}},
        DamageRow{"negative_offset",
                  [] {
                    Bytes wad = OneMap().Build();
                    SetLump(wad, 1, -5, 20);
                    return wad;
                  },
                  false,
                  {{LumpDamage::kNegativeOffset, -1, "its THINGS lump has a negative offset"}}},
        // A negative offset is told before a negative size.
        DamageRow{"negative_offset_and_size",
                  [] {
                    Bytes wad = OneMap().Build();
                    SetLump(wad, 1, -5, -20);
                    return wad;
                  },
                  false,
                  {{LumpDamage::kNegativeOffset, -1, "its THINGS lump has a negative offset"}}},
        DamageRow{"negative_size",
                  [] {
                    Bytes wad = OneMap().Build();
                    SetLump(wad, 1, 12, -20);
                    return wad;
                  },
                  false,
                  {{LumpDamage::kNegativeSize, -1, "its THINGS lump has a negative size"}}},
        DamageRow{
            "past_the_end",
            [] {
              Bytes wad = OneMap().Build();
              // From 12 the lump would run to 106 in a file of 94 bytes, and on its way cover
              // LINEDEFS and the directory. The row expects only the end of the file to be told,
              // so that check ranks before the other two.
              SetLump(wad, 1, 12, static_cast<std::int64_t>(wad.size()));
              return wad;
            },
            false,
            {{LumpDamage::kPastTheEnd, -1, "its THINGS lump reaches past the end of the file"}}},
        DamageRow{"over_the_header",
                  [] {
                    Bytes wad = OneMap().Build();
                    SetLump(wad, 1, 0, 20);
                    return wad;
                  },
                  false,
                  {{LumpDamage::kOverTheHeader, -1, "its THINGS lump lies over the header"}}},
        DamageRow{"over_the_directory",
                  [] {
                    Bytes wad = OneMap().Build();
                    SetLump(wad, 1, DirectoryOffset(wad), 20);
                    return wad;
                  },
                  false,
                  {{LumpDamage::kOverTheDirectory, -1, "its THINGS lump lies over the directory"}}},
        DamageRow{
            "shares_bytes",
            [] {
              WadBuilder builder = OneMap();
              Bytes wad = builder.Build();
              // LINEDEFS starts inside THINGS.
              SetLump(wad, 2, static_cast<std::int64_t>(builder.lump_offset(1)) + 10, 10);
              return wad;
            },
            false,
            {{LumpDamage::kSharesBytes, 2, "its THINGS lump shares bytes with the lump LINEDEFS"}}},
        DamageRow{"shared_across_formats",
                  [] {
                    WadBuilder builder;
                    builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9}));
                    // BEHAVIOR after MAP02's THINGS makes that map Hexen-format, while MAP01 stays
                    // Doom-format though both name the same bytes. Ten-byte and twenty-byte
                    // records cannot both be right, so the damage falls on both maps, each naming
                    // the other.
                    builder.Add("MAP02").AddSharing("THINGS", 1).Add("BEHAVIOR", BytesOf("ACS"));
                    return builder.Build();
                  },
                  false,
                  {{LumpDamage::kSharedAcrossFormats, 1,
                    "its THINGS lump is also that of MAP02, a Hexen-format map"},
                   {LumpDamage::kSharedAcrossFormats, 0,
                    "its THINGS lump is also that of MAP01, a Doom-format map"}}},
        DamageRow{"textmap_past_the_end",
                  [] {
                    Bytes wad = OneUdmfMap().Build();
                    SetLump(wad, 1, 12, static_cast<std::int64_t>(wad.size()));
                    return wad;
                  },
                  true,
                  {{LumpDamage::kPastTheEnd, -1, "its TEXTMAP reaches past the end of the file"}}},
        DamageRow{"textmap_at_a_negative_offset",
                  [] {
                    Bytes wad = OneUdmfMap().Build();
                    // Offset -12 and size 12 sum to 0, so a check of the lump's end alone would
                    // find nothing wrong; the sign of the offset has to be looked at itself.
                    SetLump(wad, 1, -12, 12);
                    return wad;
                  },
                  true,
                  {{LumpDamage::kNegativeOffset, -1, "its TEXTMAP has a negative offset"}}},
        DamageRow{"textmap_sharing_bytes",
                  [] {
                    WadBuilder builder = OneUdmfMap();
                    Bytes wad = builder.Build();
                    SetLump(wad, 3, static_cast<std::int64_t>(builder.lump_offset(1)) + 4, 4);
                    return wad;
                  },
                  true,
                  {{LumpDamage::kSharesBytes, 3, "its TEXTMAP shares bytes with the lump DATA"}}},
        DamageRow{"a_lump_over_the_header_beside_a_textmap",
                  [] {
                    Bytes wad = OneUdmfMap().Build();
                    // Only DATA is moved, and the TEXTMAP's own range stays sound. The map is
                    // damaged all the same, with DATA's entry 3 as its `damage_entry`.
                    SetLump(wad, 3, 0, 8);
                    return wad;
                  },
                  true,
                  {{LumpDamage::kLumpOverTheHeader, 3,
                    "its TEXTMAP cannot change length, as the lump DATA lies over the header"}}},
        DamageRow{
            "a_lump_over_the_directory_beside_a_textmap",
            [] {
              Bytes wad = OneUdmfMap().Build();
              // DATA is laid over the second directory entry, not the first, so an overlap has to
              // be found inside the directory's range and not just at its start.
              SetLump(wad, 3, DirectoryOffset(wad) + 16, 16);
              return wad;
            },
            true,
            {{LumpDamage::kLumpOverTheDirectory, 3,
              "its TEXTMAP cannot change length, as the lump DATA lies over the directory"}}}),
    [](const ::testing::TestParamInfo<DamageRow>& info) { return std::string(info.param.what); });

TEST(MapIndex, MapsThatNameOneThingsLumpAreLinkedFirstToLast) {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 9}));
  builder.Add("MAP02").AddSharing("THINGS", 1);
  builder.Add("MAP03").AddDoomThings("THINGS", DoomThingsOfTypes({3004}));
  builder.Add("MAP04").AddSharing("THINGS", 1);
  MemoryFile file(builder.Build());
  OpenedWad wad(file);
  struct Link {
    std::int32_t first, next;
  };
  // Each pair is {first_sharer, next_sharer}, counted in maps and not in directory entries. MAP01,
  // MAP02 and MAP04 form the chain 0, 1, 3, ended by -1, and MAP03, which shares with nobody, is
  // its own first sharer.
  const Link links[] = {{0, 1}, {0, 3}, {2, -1}, {0, -1}};
  ASSERT_EQ(wad.maps.maps_in_file(), 4);
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(wad.maps.Map(n)->first_sharer, links[n].first) << n;
    EXPECT_EQ(wad.maps.Map(n)->next_sharer, links[n].next) << n;
    EXPECT_FALSE(wad.maps.Map(n)->damaged()) << n;
  }
  // Entry 7 is MAP04's THINGS entry; its marker is entry 6.
  EXPECT_EQ(wad.maps.Describe(*wad.maps.Map(3)), "MAP04 (entry 7)");
  EXPECT_EQ(wad.maps.MarkerOf(*wad.maps.Map(2)), "MAP03");
}

// Reports a size past what a WAD's offsets reach, and has no bytes.
class HugeFile : public RandomAccessFile {
 public:
  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return (std::int64_t{1} << 31) + 1; }
  std::size_t ReadAt(std::int64_t, std::span<std::byte>) override { return 0; }
  void WriteAt(std::int64_t, std::span<const std::byte>) override {}

 private:
  std::string path_ = "/maps/huge.wad";
};

struct RefusalRow {
  const char* what;
  std::function<Bytes()> build;
  bool check_for_rebuild;
  FileError::Kind kind;
  std::string message;
};

class DirectoryRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(DirectoryRefusal, IsRefusedBeforeAnythingIsSaid) {
  const RefusalRow& row = GetParam();
  MemoryFile file(row.build(), "/maps/x.wad");
  try {
    OpenedWad wad(file);
    // A row that is not checked for a rebuild must be refused by the constructor, so arriving here
    // fails it. The others have to open and then throw from CheckForRebuild().
    ASSERT_TRUE(row.check_for_rebuild) << "opened";
    wad.maps.CheckForRebuild(false);
    FAIL() << "checked";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), row.kind);
    EXPECT_EQ(std::string(error.what()), row.message);
  }
}

// Writes the file by hand: a directory at 12 with `count` entries of no size, each named TEXTMAP
// and so counted as a map without a marker. With 65537 entries it is 1,048,604 bytes long and one
// map over the limit.
Bytes ManyTextmaps(std::size_t count) {
  Bytes wad = BytesOf("PWAD");
  testing::Put32(wad, static_cast<std::uint32_t>(count));
  testing::Put32(wad, 12);
  for (std::size_t i = 0; i < count; ++i) {
    testing::Put32(wad, 0);
    testing::Put32(wad, 0);
    // The length 8 is given so that the name's closing zero byte is kept. Without it seven bytes
    // would be written, the entry would be 15 bytes long, and the ones after it would be read
    // shifted.
    for (const char c : std::string("TEXTMAP\0", 8)) wad.push_back(std::byte(c));
  }
  return wad;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DirectoryRefusal,
    ::testing::Values(
        RefusalRow{"not_a_wad", [] { return BytesOf("IWAN and the rest"); }, false,
                   FileError::Kind::kDamaged, "The file \"/maps/x.wad\" is not a WAD file"},
        RefusalRow{"short_header", [] { return BytesOf(std::string("PWAD\1\0\0\0", 8)); }, false,
                   FileError::Kind::kDamaged,
                   "The WAD file \"/maps/x.wad\" is damaged: it is 8 bytes long, shorter than the "
                   "12-byte WAD header"},
        RefusalRow{"directory_outside",
                   [] {
                     Bytes wad = OneMap().Build();
                     testing::Set32(wad, 4, 100);
                     return wad;
                   },
                   false, FileError::Kind::kDamaged,
                   "The WAD file \"/maps/x.wad\" is damaged: its directory of 100 entries at "
                   "offset 46 lies outside the file (94 bytes)"},
        RefusalRow{"directory_at_a_negative_offset",
                   [] {
                     Bytes wad = OneMap().Build();
                     testing::Set32(wad, 8, static_cast<std::uint32_t>(-16));
                     return wad;
                   },
                   false, FileError::Kind::kDamaged,
                   "The WAD file \"/maps/x.wad\" is damaged: its directory of 3 entries at offset "
                   "-16 lies outside the file (94 bytes)"},
        RefusalRow{"more_maps_than_a_rebuild_keeps", [] { return ManyTextmaps(65537); }, false,
                   FileError::Kind::kDamaged,
                   "The WAD file \"/maps/x.wad\" is damaged: it holds 65537 maps, more than 65536 "
                   "can be rebuilt"},
        RefusalRow{"textmaps_sharing_bytes",
                   [] {
                     WadBuilder builder = OneUdmfMap();
                     // For THINGS the same sharing is accepted and the maps are linked, but two
                     // TEXTMAPs that share bytes refuse the whole file. The entries named in the
                     // message are those of the TEXTMAPs, 1 and 5, not of the markers.
                     builder.Add("MAP02").AddSharing("TEXTMAP", 1).Add("ENDMAP");
                     return builder.Build();
                   },
                   true, FileError::Kind::kDamaged,
                   "The WAD file \"/maps/x.wad\" is damaged: the map lumps of MAP01 (entry 1) and "
                   "MAP02 (entry 5) share bytes"},
        RefusalRow{"textmap_over_the_header",
                   [] {
                     Bytes wad = OneUdmfMap().Build();
                     // The lump covers 0 to 15 and so the header. An overlap of this kind refuses
                     // the file, where a TEXTMAP that reaches past the end is only damage to its
                     // one map.
                     SetLump(wad, 1, 0, 16);
                     return wad;
                   },
                   true, FileError::Kind::kDamaged,
                   "The WAD file \"/maps/x.wad\" is damaged: the map lump of MAP01 (entry 1) "
                   "overlaps the header or the directory"}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.what); });

TEST(DirectoryRefusal, AFilePastWhatAWadCanAddressCannotBeOpened) {
  HugeFile file;
  try {
    // The size has to be refused before a header is needed; this file could not give one, as its
    // ReadAt() returns 0. The kind kOpen, not kDamaged, tells that the size was judged and not the
    // contents.
    WadDirectory directory(file);
    FAIL() << "opened";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kOpen);
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"/maps/huge.wad\". The file is larger than 2 GiB, more than a "
              "WAD file can address");
  }
}

TEST(WadDirectory, AFileWithNoEntriesHasNoMaps) {
  MemoryFile file(WadBuilder().Build());
  OpenedWad wad(file);
  EXPECT_EQ(wad.directory.entry_count(), 0);
  EXPECT_EQ(wad.maps.maps_in_file(), 0);
  EXPECT_FALSE(wad.maps.has_textmap());
}

}  // namespace
}  // namespace morvane
