// Writes the archive fuzzer's seed corpus: a few small archives, sound and
// damaged, built with libzip.
//   make_archive_corpus FOLDER

#include <string>

#include "support/hand_zip.h"
#include "support/temp_dir.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

using namespace morvane::testing;

namespace {

void Save(const std::string& folder, const std::string& name, const Bytes& bytes) {
  WriteBytes(folder + "/" + name, bytes);
}

std::string Text(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  WadBuilder map;
  map.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({1, 9, 3001, 2011, 2048}));
  const std::string wad = Text(map.Build());

  const Bytes maps = BuildZip(
      {{.name = "maps/", .method = ZIP_CM_STORE},
       {.name = "maps/MAP01.wad", .data = wad, .comment = "map", .extra_fields = {{0xcafe, "x"}}},
       {.name = "maps/MAP02.wad", .data = wad, .method = ZIP_CM_STORE},
       {.name = "MAPINFO", .data = "map MAP01 \"One\" { next = \"MAP02\" }\n"}},
      "a map set");
  Save(folder, "maps.pk3", maps);
  Save(folder, "empty.pk3", EmptyZip("nothing"));
  Save(folder, "locked.pk3",
       BuildZip({{.name = "secret.txt", .data = "hidden", .encryption = ZIP_EM_TRAD_PKWARE},
                 {.name = "open.wad", .data = wad}}));
  Save(folder, "bzip2.pk3",
       BuildZip({{.name = "maps/MAP03.wad", .data = wad, .method = ZIP_CM_BZIP2}}));
  Save(folder, "shared-names.pk3",
       BuildZip({{.name = "maps/MAP01.wad", .data = wad},
                 {.name = "readme.txt", .data = "one"},
                 {.name = "readme.txt", .data = "two", .method = ZIP_CM_STORE},
                 {.name = "maps/MAP01.wad", .data = wad, .method = ZIP_CM_STORE}}));
  Bytes cut = maps;
  cut.resize(cut.size() / 2);
  Save(folder, "cut.pk3", cut);

  // Two directories, each with its end record: the last lists a map twice,
  // or fewer entries than the first.
  for (const bool last_longer : {true, false}) {
    HandZip zip;
    zip.Add("maps/MAP01.wad", wad);
    zip.Add("maps/MAP02.wad", wad);
    zip.Add("readme.txt", "a text");
    zip.Directory(last_longer ? std::vector<std::size_t>{0, 2} : std::vector<std::size_t>{0, 1, 2});
    zip.Directory(last_longer ? std::vector<std::size_t>{0, 1, 1, 2} : std::vector<std::size_t>{2});
    Save(folder, last_longer ? "two-directories.pk3" : "two-directories-last-shorter.pk3",
         zip.bytes);
  }
  Bytes trailing = maps;
  trailing.resize(trailing.size() + 8);
  Save(folder, "bytes-after.pk3", trailing);
  HandZip zip64;
  zip64.Add("maps/MAP01.wad", wad);
  zip64.Add("readme.txt", "a text");
  zip64.Directory({0, 1}, "a comment", /*zip64=*/true);
  Save(folder, "zip64.pk3", zip64.bytes);
  HandZip nul;
  nul.Add("maps/MAP01.wad", wad);
  nul.Add(std::string("sprites/A\0B.lmp", 15), "x");
  nul.Directory({0, 1});
  Save(folder, "nul-name.pk3", nul.bytes);
  return 0;
}
