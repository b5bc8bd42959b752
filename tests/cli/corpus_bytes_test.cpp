// morvane-cli on the fuzzers' seed files and on a few files made to reach the
// paths between the directory and the commit (patches and their includes,
// UMAPINFO, TEXTMAPs that grow, archives with damaged entries and names that
// several entries share, damaged and shared THINGS lumps) gives the very
// bytes, report, errors and exit status it gave when the values below were
// taken. They hold the program's behaviour still while its insides move: a
// change here is a change of behaviour, never of layout.
//
// A row that is missing or differs prints the row as the program gives it
// now, ready to paste into the table once the change is meant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/udmf_convert.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::DoomThingsOfTypes;
using testing::TextOf;
using testing::WadBuilder;

// FNV-1a, 64 bits: enough to tell one output from another.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

// The checksum of a file that is not there.
constexpr std::uint64_t kNoFile = 0;

// -- The files ---------------------------------------------------------------

// A thing of nearly every listed type, and some of none, after a player start.
const std::vector<std::uint16_t> kMany = {
    1,    3004, 9,    3001, 3002, 58,   3006, 3005, 69,   3003, 65,   66,   71,   84,
    2011, 2012, 2014, 2015, 2018, 2019, 2007, 2008, 2010, 2046, 2047, 2048, 2049, 17,
    2022, 2023, 2024, 2025, 2026, 2045, 2013, 83,   2001, 2002, 64,   7,    16,   3001};
// The bosses MAP07's exit waits for, among others.
const std::vector<std::uint16_t> kMap07 = {1, 67, 68, 67, 3001, 9, 2048, 2011, 68};
// The barons E1M8's exit waits for, in a Doom 1 map.
const std::vector<std::uint16_t> kE1m8 = {1, 3003, 3003, 3001, 3004, 2011, 2048, 2035};

// Every entry gets a time of its own: libzip would give the current one.
testing::ZipEntryDraft Entry(std::string name, std::string data,
                             zip_int32_t method = ZIP_CM_DEFLATE) {
  return {.name = std::move(name),
          .data = std::move(data),
          .method = method,
          .mtime = testing::LocalTime(2021, 6, 7, 8, 9, 10)};
}

std::string MapWad(const std::string& marker, const std::vector<std::uint16_t>& types) {
  WadBuilder builder;
  builder.Add(marker).AddDoomThings("THINGS", DoomThingsOfTypes(types));
  builder.Add("LINEDEFS", Bytes(14 * 4, std::byte{0x21}));
  return TextOf(builder.Build());
}

std::string Textmap(const std::vector<std::uint16_t>& types) {
  testing::BinaryMap map;
  map.things = DoomThingsOfTypes(types);
  return testing::BinaryMapTextmap(map);
}

// Patch lumps of every kind, each reaching another through an include, one
// include of no lump, and UMAPINFO over the boss rules.
Bytes PatchedWad() {
  WadBuilder builder;
  builder.Add("DEHACKED", BytesOf("Patch File for DeHackEd v3.0\n\nThing 12 (Imp)\nID # = 3004\n"));
  builder.Add("DECORATE",
              BytesOf("#include \"ACTORS\"\n#include \"NOSUCH\"\nactor Fast 20001 {}\n"));
  builder.Add("ACTORS", BytesOf("actor BigDemon replaces Demon {}\n"));
  builder.Add("ZSCRIPT", BytesOf("version \"4.5\"\n#include \"ZACTORS\"\n"));
  builder.Add("ZACTORS", BytesOf("class Soul : Actor replaces LostSoul {}\n"));
  builder.Add("MAPINFO", BytesOf("include MAPDEFS\n"));
  builder.Add("MAPDEFS", BytesOf("DoomEdNums { 2011 = MyStim }\n"));
  builder.Add("UMAPINFO", BytesOf("MAP MAP07 { bossaction = clear }\n"
                                  "MAP MAP01 { bossaction = Cyberdemon, 11, 666 }\n"));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kMany));
  builder.Add("MAP07").AddDoomThings("THINGS", DoomThingsOfTypes(kMap07));
  builder.Add("E1M8").AddDoomThings("THINGS", DoomThingsOfTypes(kE1m8));
  builder.Add("DEHACKED", BytesOf("Thing 2\nID # = 9\n"));  // the later of two
  return builder.Build();
}

// A patch that is not text and includes that run in a circle.
Bytes UnreadablePatchWad() {
  WadBuilder builder;
  builder.Add("DEHACKED", BytesOf(std::string("Thing 12\nSpeed = 1\n\0", 20)));
  builder.Add("DECORATE", BytesOf("#include \"LOOP\"\nactor A replaces Demon {}\n"));
  builder.Add("LOOP", BytesOf("#include \"DECORATE\"\nactor B replaces DoomImp {}\n"));
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kMany));
  return builder.Build();
}

// A binary map beside UDMF maps whose TEXTMAPs change length, one of another
// game's namespace, and lumps after each, so the file is built anew.
Bytes UdmfWad() {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes(kMany));
  builder.Add("LINEDEFS", Bytes(14 * 8, std::byte{0x11}));
  builder.Add("MAP02").Add("TEXTMAP", BytesOf(Textmap(kMany))).Add("ENDMAP");
  builder.Add("DEMO1", Bytes(3000, std::byte{0x40}));
  builder.Add("MAP03")
      .Add("TEXTMAP", BytesOf("namespace = \"heretic\";\nthing { x = 0; y = 0; type = 3001; }\n"))
      .Add("ENDMAP");
  builder.Add("MAP07").Add("TEXTMAP", BytesOf(Textmap(kMap07))).Add("ENDMAP");
  builder.Add("MAP08")
      .Add("TEXTMAP", BytesOf("// a comment\nnamespace=\"zdoom\";thing{type=9;x=1.5;y=-2;}"
                              "/* and */ thing { type = 3004 ; x = 0 ; y = 0 ; }\n"))
      .Add("ENDMAP");
  builder.Add("DEMO2", Bytes(2001, std::byte{0x41}));
  return builder.Build();
}

// Damaged THINGS lumps of each kind beside THINGS lumps that maps share.
Bytes DamagedThingsWad() {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3004, 9}));  // 1
  builder.Add("MAP02").AddDoomThings("THINGS", DoomThingsOfTypes(kMany));            // 3
  builder.Add("MAP03").AddSharing("THINGS", 7);                                      // 5
  builder.Add("MAP04").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 2048, 3002, 2011}));
  builder.Add("LINEDEFS", Bytes(14 * 4, std::byte{0x33}));                           // 8
  builder.Add("MAP05").AddDoomThings("THINGS", DoomThingsOfTypes({3001, 3001, 9}));  // 10
  builder.Add("MAP06").AddDoomThings("THINGS", DoomThingsOfTypes({2048, 3001}));     // 12
  builder.Add("MAP07").AddSharing("THINGS", 3);                                      // 14
  Bytes wad = builder.Build();
  const std::size_t directory = testing::Get32(wad, 8);
  const auto entry = [&](std::size_t i) { return directory + 16 * i; };
  testing::Set32(wad, entry(1) + 4, 0x7ffffff0);  // MAP01's reaches past the end
  // MAP05's starts inside the LINEDEFS before it.
  testing::Set32(wad, entry(10), testing::Get32(wad, entry(8)) + 6);
  testing::Set32(wad, entry(12), 0xfffffff0);  // MAP06's offset is negative
  return wad;
}

// Root patches, one reaching a file in a folder, UMAPINFO at the root and in
// a map WAD, map WADs of both formats, and entries that are not maps.
Bytes ModPk3() {
  WadBuilder e1m8;
  e1m8.Add("UMAPINFO", BytesOf("MAP E1M8 { bossaction = clear }\n"));
  e1m8.Add("DEHACKED", BytesOf("Thing 9\nID # = 2048\n"));
  e1m8.Add("E1M8").AddDoomThings("THINGS", DoomThingsOfTypes(kE1m8));
  WadBuilder udmf;
  udmf.Add("MAP02").Add("TEXTMAP", BytesOf(Textmap(kMany))).Add("ENDMAP");
  udmf.Add("DEMO1", Bytes(1500, std::byte{0x42}));
  testing::ZipEntryDraft folder = Entry("maps/", "");
  testing::ZipEntryDraft readme = Entry("README.txt", "Maps for a test.\n");
  readme.comment = "its comment";
  readme.extra_fields = {{0xCAFE, "extra", ZIP_FL_CENTRAL | ZIP_FL_LOCAL}};
  return testing::BuildZip(
      {
          Entry("UMAPINFO.txt", "MAP MAP07 { bossaction = clear }\n"),
          Entry("DeHackEd.deh", "Patch File for DeHackEd v3.0\n\nThing 12 (Imp)\nID # = 3004\n"),
          Entry("decorate.txt", "#include \"actors/demon.txt\"\nactor Fast 20001 {}\n"),
          Entry("actors/demon.txt", "actor BigDemon replaces Demon {}\n"),
          Entry("MAPINFO", "DoomEdNums { 2011 = MyStim }\n"),
          folder,
          Entry("maps/MAP01.wad", MapWad("MAP01", kMany)),
          Entry("textures/wall.png", std::string(5000, '\x89'), ZIP_CM_STORE),
          Entry("maps/MAP07.wad", MapWad("MAP07", kMap07)),
          Entry("maps/udmf.wad", TextOf(udmf.Build())),
          Entry("maps/E1M8.wad", TextOf(e1m8.Build())),
          readme,
      },
      "the archive's comment");
}

// An entry whose data does not match its checksum, a WAD entry cut short, and
// names that two entries share: a map WAD, a text, a patch and UMAPINFO.
Bytes DamagedPk3() {
  const std::string map01 = MapWad("MAP01", kMany);
  Bytes pk3 = testing::BuildZip({
      Entry("UMAPINFO", "MAP MAP07 { bossaction = clear }\n"),
      Entry("DEHACKED", "Thing 12\nID # = 3004\n"),
      Entry("maps/MAP01.wad", map01, ZIP_CM_STORE),
      Entry("maps/MAP02.wad", MapWad("MAP02", {3001, 3004, 9, 2048})),
      Entry("maps/MAP03.wad", MapWad("MAP03", kMany).substr(0, 60)),
      Entry("README.txt", "the first"),
      Entry("maps/MAP07.wad", MapWad("MAP07", kMap07)),
      Entry("README.txt", "the second", ZIP_CM_STORE),
      Entry("maps/MAP02.wad", MapWad("MAP02", kMany)),
      Entry("DEHACKED", "Thing 2\nID # = 9\n"),
      Entry("UMAPINFO", "MAP MAP07 { bossaction = BaronOfHell, 23, 666 }\n"),
  });
  // One byte of MAP01's stored things changed: its checksum no longer holds.
  const std::string text = TextOf(pk3);
  const std::size_t at = text.find(map01);
  if (at == std::string::npos) throw std::logic_error("MAP01 is not stored as it is");
  pk3[at + 20] ^= std::byte{0x01};
  return pk3;
}

struct Sample {
  std::string name;  // under tests/fuzz, or "made/NAME"
  Bytes bytes;
};

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  const std::filesystem::path fuzz = MORVANE_FUZZ_DIR;
  for (const char* folder : {"corpus", "archive-corpus"}) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz / folder)) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
      samples.push_back(
          {std::string(folder) + "/" + file.filename().string(), testing::ReadBytes(file)});
    }
  }
  samples.push_back({"made/patched.wad", PatchedWad()});
  samples.push_back({"made/unreadable-patch.wad", UnreadablePatchWad()});
  samples.push_back({"made/udmf.wad", UdmfWad()});
  samples.push_back({"made/damaged-things.wad", DamagedThingsWad()});
  samples.push_back({"made/mod.pk3", ModPk3()});
  samples.push_back({"made/damaged.pk3", DamagedPk3()});
  return samples;
}

// -- The runs ----------------------------------------------------------------

struct Variant {
  const char* name;
  std::vector<std::string> args;  // "OUT" and "PATCH" stand for files of the run
};

const std::vector<Variant> kVariants = {
    {"default", {}},
    {"--exact", {"--exact"}},
    {"--game doom", {"--game", "doom"}},
    {"--only ammo", {"--only", "ammo"}},
    {"--dry-run", {"--dry-run"}},
    {"--output", {"--output", "OUT"}},
    {"--dehacked", {"--dehacked", "PATCH"}},
};
const std::vector<int> kSeeds = {0, 7};

struct Row {
  const char* file;
  int seed;
  const char* variant;
  std::uint64_t output;  // the file written (kNoFile: none)
  std::uint64_t out;     // standard output, the folder's path taken out
  std::uint64_t err;     // standard error, likewise
  int status;
};

const std::vector<Row> kRows = {
#include "cli/corpus_bytes_rows.inc"
};

std::string Hex(std::uint64_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << std::setw(16) << std::setfill('0') << value << "u";
  return out.str();
}

std::string RowText(const Row& row) {
  std::ostringstream out;
  out << "{\"" << row.file << "\", " << row.seed << ", \"" << row.variant << "\", "
      << Hex(row.output) << ", " << Hex(row.out) << ", " << Hex(row.err) << ", " << row.status
      << "},";
  return out.str();
}

// `text` with every mention of `folder` (as given, and as the system names
// it) said as DIR.
std::string WithoutFolder(std::string text, const std::filesystem::path& folder) {
  std::vector<std::string> names = {folder.string(), std::filesystem::canonical(folder).string()};
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a > b; });
  for (const std::string& name : names) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, name.size(), "DIR");
  }
  return text;
}

class CorpusBytes : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusBytes, AreAsRecorded) {
  const std::vector<Sample> samples = Samples();
  const auto sample = std::find_if(samples.begin(), samples.end(),
                                   [&](const Sample& s) { return s.name == GetParam(); });
  ASSERT_NE(sample, samples.end());
  const std::string base = std::filesystem::path(sample->name).filename().string();
  for (const int seed : kSeeds) {
    for (const Variant& variant : kVariants) {
      // Each run in a folder of its own, so no run sees another's files.
      testing::TempDir dir;
      const std::string in = dir.File(base);
      const std::string out = dir.File("shuffled-" + base);
      testing::WriteBytes(in, sample->bytes);
      // A patch given with --dehacked, that includes one file there is and
      // one there is not.
      const std::string patch = dir.File("mod.deh");
      testing::WriteBytes(patch,
                          BytesOf("Patch File for DeHackEd v3.0\nINCLUDE " + dir.File("more.deh") +
                                  "\nINCLUDE " + dir.File("none.deh") +
                                  "\nThing 3 (Shotgun guy)\n"
                                  "Speed = 9\n"));
      testing::WriteBytes(dir.File("more.deh"), BytesOf("Thing 59 (Blur sphere)\nID # = 3005\n"));
      std::vector<std::string> args = {"--seed", std::to_string(seed)};
      for (const std::string& arg : variant.args) {
        args.push_back(arg == "OUT" ? out : arg == "PATCH" ? patch : arg);
      }
      args.push_back(in);
      const testing::ProgramResult result = testing::RunProgram(MORVANE_CLI, args, dir);
      const std::string written = variant.args.empty() || variant.args[0] != "--output" ? in : out;
      const std::string report = WithoutFolder(result.out, dir.path());
      const std::string errors = WithoutFolder(result.err, dir.path());
      const Row got{
          sample->name.c_str(),
          seed,
          variant.name,
          std::filesystem::exists(written) ? Checksum(testing::ReadText(written)) : kNoFile,
          Checksum(report),
          Checksum(errors),
          result.status};
      const std::string row =
          std::string(sample->name) + ", seed " + std::to_string(seed) + ", " + variant.name;
      const auto recorded = std::find_if(kRows.begin(), kRows.end(), [&](const Row& r) {
        return r.file == sample->name && r.seed == seed && r.variant == std::string(variant.name);
      });
      if (recorded == kRows.end()) {
        ADD_FAILURE() << "row " << row << ": not recorded; as it runs now:\n"
                      << RowText(got) << "\nstdout:\n"
                      << report << "stderr:\n"
                      << errors;
        continue;
      }
      std::vector<std::string> differ;
      if (got.output != recorded->output) differ.push_back("the file written");
      if (got.out != recorded->out) differ.push_back("stdout");
      if (got.err != recorded->err) differ.push_back("stderr");
      if (got.status != recorded->status) differ.push_back("the exit status");
      if (!differ.empty()) {
        std::string parts;
        for (const std::string& part : differ) parts += (parts.empty() ? "" : ", ") + part;
        ADD_FAILURE() << "row " << row << ": " << parts << " differ; as it runs now:\n"
                      << RowText(got) << "\nstdout:\n"
                      << report << "stderr:\n"
                      << errors;
      }
    }
  }
}

std::vector<std::string> SampleNames() {
  std::vector<std::string> names;
  for (const Sample& sample : Samples()) names.push_back(sample.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusBytes, ::testing::ValuesIn(SampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A recorded row no run reaches would hold nothing still: a sample renamed or
// an option dropped must show.
TEST(CorpusBytesTable, EveryRowIsRun) {
  std::set<std::string> runs;
  for (const std::string& name : SampleNames()) {
    for (const int seed : kSeeds) {
      for (const Variant& variant : kVariants) {
        runs.insert(name + "|" + std::to_string(seed) + "|" + variant.name);
      }
    }
  }
  std::set<std::string> recorded;
  for (const Row& row : kRows) {
    const std::string key =
        std::string(row.file) + "|" + std::to_string(row.seed) + "|" + row.variant;
    EXPECT_TRUE(runs.count(key)) << "row " << RowText(row) << " is not run";
    EXPECT_TRUE(recorded.insert(key).second) << "row " << RowText(row) << " is there twice";
  }
  EXPECT_EQ(recorded.size(), runs.size());
}

}  // namespace
}  // namespace morvane
