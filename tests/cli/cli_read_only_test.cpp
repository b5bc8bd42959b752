// morvane-cli --dry-run of an archive in a folder no one may write to, with
// the temporary folder read-only too: a dry run writes nothing, so it needs
// no file beside the archive, and holds its work in memory where the
// temporary folder takes none.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/folder_listing.h"
#include "support/run_program.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TextOf;
using testing::WadBuilder;
using testing::WriteBytes;

class CliReadOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.File("maps");
    temporary_ = dir_.File("tmp");
    std::filesystem::create_directory(folder_);
    std::filesystem::create_directory(temporary_);
  }
  void TearDown() override {
    for (const std::string& mounted : mounted_) ::umount2(mounted.c_str(), MNT_DETACH);
  }

  // The files in a read-only folder, and a read-only temporary folder; false
  // where no file system can be mounted here (only root may). Root is not
  // stopped by a folder's permissions, but is by a read-only mount.
  bool MountReadOnly(const std::vector<std::pair<std::string, Bytes>>& files) {
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=8m") != 0) return false;
    mounted_.push_back(folder_);
    for (const auto& [name, bytes] : files) WriteBytes(folder_ + "/" + name, bytes);
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0 ||
        ::mount("tmpfs", temporary_.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0) {
      return false;
    }
    mounted_.push_back(temporary_);
    return true;
  }

  // A dry run of `path` with TMPDIR the read-only folder.
  testing::ProgramResult DryRun(const std::string& path) {
    const char* old = std::getenv("TMPDIR");
    const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", temporary_.c_str(), 1);
    const auto result = testing::RunProgram(MORVANE_CLI, {"--seed", "4", "--dry-run", path}, dir_);
    if (kept) {
      ::setenv("TMPDIR", kept->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    return result;
  }

  testing::TempDir dir_;
  std::string folder_;
  std::string temporary_;
  std::vector<std::string> mounted_;
};

Bytes MapWad(const std::string& marker, std::size_t padding = 0) {
  WadBuilder wad;
  wad.Add(marker).AddDoomThings("THINGS", testing::DoomThingsOfTypes({3001, 3004, 9, 2048, 65}));
  if (padding > 0) wad.Add("PADDING", Bytes(padding));
  return wad.Build();
}

TEST_F(CliReadOnly, ADryRunOfAnArchiveNeedsNoFolderItMayWriteTo) {
  const Bytes pk3 =
      testing::BuildZip({{.name = "maps/MAP01.wad", .data = TextOf(MapWad("MAP01"))},
                         {.name = "DEHACKED", .data = "Thing 1\nSpeed = 3\n"},
                         {.name = "maps/MAP02.wad", .data = TextOf(MapWad("MAP02"))}});
  // The same run where every folder may be written to, for its report.
  const std::string writable = dir_.File("set.pk3");
  WriteBytes(writable, pk3);
  const testing::ProgramResult expected =
      testing::RunProgram(MORVANE_CLI, {"--seed", "4", "--dry-run", writable}, dir_);
  ASSERT_EQ(expected.status, 0) << expected.err;

  if (!MountReadOnly({{"set.pk3", pk3}})) {
    GTEST_SKIP() << "no read-only file system can be mounted here: " << std::strerror(errno);
  }
  const std::string path = folder_ + "/set.pk3";
  const testing::ProgramResult result = DryRun(path);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string report = expected.out;
  report.replace(report.find(writable), writable.size(), path);
  EXPECT_EQ(result.out, report);
  EXPECT_EQ(ReadBytes(path), pk3);
  EXPECT_EQ(testing::FolderListing(folder_), std::vector<std::string>{"set.pk3"});
}

// An entry larger than the memory a dry run holds its work in, with nowhere
// else to put it: the run fails, and says where it looked.
TEST_F(CliReadOnly, ADryRunWithNoScratchRoomSaysWhereItLooked) {
  const Bytes pk3 =
      testing::BuildZip({{.name = "maps/MAP01.wad", .data = TextOf(MapWad("MAP01", 65 << 20))}});
  if (!MountReadOnly({{"big.pk3", pk3}})) {
    GTEST_SKIP() << "no read-only file system can be mounted here: " << std::strerror(errno);
  }
  const std::string path = folder_ + "/big.pk3";
  const testing::ProgramResult result = DryRun(path);
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_EQ(result.err, "morvane-cli: Cannot read file \"" + path +
                            "\". Found no scratch room: no file can be made in \"" + temporary_ +
                            "\" (Read-only file system), and no more than 64 MiB of scratch work "
                            "is held in memory\n");
  EXPECT_EQ(ReadBytes(path), pk3);
}

}  // namespace
}  // namespace morvane
