// Writes the fuzzer's seed corpus: a few small WADs, sound and damaged.
//   make_corpus FOLDER

#include <algorithm>
#include <string>

#include "support/temp_dir.h"
#include "support/wad_builder.h"

using namespace morvane::testing;

namespace {

void Save(const std::string& folder, const std::string& name, const Bytes& bytes) {
  WriteBytes(folder + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  WadBuilder doom;
  doom.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({1, 9, 3001, 2011, 2048, 7, 67}));
  doom.Add("LINEDEFS", Bytes(14)).Add("SIDEDEFS", Bytes(30)).Add("MAP02");
  doom.AddDoomThings("THINGSZZ", DoomThingsOfTypes({3004, 2014, 83}));
  Save(folder, "doom.wad", doom.Build());
  Save(folder, "doom-directory-first.wad", doom.Build(true));

  WadBuilder hexen;
  hexen.Add("MAP01").AddHexenThings("THINGS",
                                    HexenThings({{1, 2, 3, 3001, 5, 9, 7, 8, {1, 2, 3, 4, 5}},
                                                 {2, 3, 4, 16, 6, 2012, 7, 9, {0}}}));
  hexen.Add("LINEDEFS", Bytes(16)).Add("BEHAVIOR", Bytes(16));
  Save(folder, "hexen.wad", hexen.Build());

  Bytes cut = doom.Build(true);
  cut.resize(cut.size() - 13);
  Save(folder, "cut-lump.wad", cut);
  Bytes bad_directory = doom.Build();
  Set32(bad_directory, 8, 0x7FFFFFF0);
  Save(folder, "directory-past-end.wad", bad_directory);
  Bytes negative = doom.Build(true);
  Set32(negative, 12 + 16, 0xFFFFFFF6);  // the THINGS lump at offset -10
  Save(folder, "negative-offset.wad", negative);
  Bytes short_header = BytesOf("PWAD");
  short_header.resize(7);
  Save(folder, "short-header.wad", short_header);
  // A map's entry that names another's THINGS lump, as WAD optimisers leave
  // them, and one that lies over the directory.
  WadBuilder shared;
  shared.Add("MAP06").AddSharing("THINGS", 3).Add("MAP07");
  shared.AddDoomThings("THINGS", DoomThingsOfTypes({67, 68, 3001, 9, 3004, 2011}));
  shared.Add("E1M1").AddSharing("THINGS", 3);
  Save(folder, "shared-things.wad", shared.Build());
  Bytes over_directory = doom.Build(true);
  Set32(over_directory, 12 + 16, 20);
  Save(folder, "things-over-directory.wad", over_directory);
  // A UDMF map beside a binary one: a changed TEXTMAP has the file rebuilt.
  const std::string textmap =
      "namespace = \"doom\";\nthing { x = 0.0; y = 0.0; type = 3001; }\n"
      "thing { x = 8.0; y = 0.0; type = 2011; }\nthing { x = 16.0; y = 0.0; type = 9; }\n";
  WadBuilder udmf;
  udmf.Add("MAP01").Add("TEXTMAP", BytesOf(textmap)).Add("ENDMAP").Add("MAP02");
  udmf.AddDoomThings("THINGS", DoomThingsOfTypes({3004, 2048, 3001}));
  udmf.Add("PLAYPAL", Bytes(20, std::byte{7}));
  Save(folder, "udmf.wad", udmf.Build());
  Bytes not_a_wad = doom.Build();
  std::copy_n(BytesOf("JUNK").begin(), 4, not_a_wad.begin());
  Save(folder, "not-a-wad.wad", not_a_wad);
  return 0;
}
