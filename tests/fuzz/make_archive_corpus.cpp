// Writes the archive fuzzer's seed corpus: a few small archives, sound and
// damaged, built with libzip.
//   make_archive_corpus FOLDER

#include <string>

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
  return 0;
}
