// morvane-cli when the disk fills, or a file size limit is reached, while a
// new file is written (a rebuilt WAD, an archive, an --output): the lines of
// the maps say what was drawn, and the line that ends the file's part says
// what became of the file, which is as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/folder_listing.h"
#include "support/run_program.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::ReadBytes;
using testing::TextOf;
using testing::WadBuilder;
using testing::WriteBytes;

constexpr std::int64_t kPage = 4096;

std::int64_t Pages(std::int64_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

std::string TextmapOfThings(int count) {
  std::string text = "namespace = \"zdoom\";\n";
  // Doom's own: a zombieman, a shotgun guy, an imp, a box of bullets.
  constexpr int kTypes[] = {3004, 9, 3001, 2048};
  for (int i = 0; i < count; ++i) {
    text += "thing { x = 0.0; y = 0.0; type = " + std::to_string(kTypes[i % 4]) + "; }\n";
  }
  return text;
}

// Two UDMF maps, the second large: its TEXTMAP is the bulk of the file
// rebuilt, and the last thing written but the directory.
Bytes UdmfWad() {
  WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP", BytesOf(TextmapOfThings(4))).Add("ENDMAP");
  builder.Add("MAP02").Add("TEXTMAP", BytesOf(TextmapOfThings(4000))).Add("ENDMAP");
  return builder.Build();
}

// Two stored WAD entries of about 80 KB each.
Bytes MapsPk3() {
  std::vector<std::uint16_t> types(8000, 3001);
  types[0] = 3004;  // a zombieman, which Heretic and Hexen lack
  std::vector<testing::ZipEntryDraft> drafts;
  for (const char* map : {"MAP01", "MAP02"}) {
    WadBuilder wad;
    wad.Add(map).AddDoomThings("THINGS", testing::DoomThingsOfTypes(types));
    drafts.push_back({.name = std::string("maps/") + map + ".wad",
                      .data = TextOf(wad.Build()),
                      .method = ZIP_CM_STORE});
  }
  return testing::BuildZip(drafts);
}

class CliFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    full_ = dir_.File("full");
    std::filesystem::create_directory(full_);
  }
  void TearDown() override {
    if (mounted_) ::umount2(full_.c_str(), MNT_DETACH);
  }

  // A file system of `bytes` on `full_`; false where it cannot be mounted
  // (only root may).
  bool Mount(std::int64_t bytes) {
    const std::string options = "size=" + std::to_string(Pages(bytes));
    mounted_ = ::mount("tmpfs", full_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }

  // morvane-cli with every file it writes limited to `limit` bytes.
  testing::ProgramResult RunLimited(const std::vector<std::string>& args, rlim_t limit) {
    const std::string out = dir_.File(".stdout"), err = dir_.File(".stderr");
    const pid_t child = ::fork();
    if (child == 0) {
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const rlimit file_size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &file_size);
      std::vector<char*> argv{const_cast<char*>(MORVANE_CLI)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(MORVANE_CLI, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::ReadText(out),
            testing::ReadText(err)};
  }

  void ExpectNothingLeft() {
    EXPECT_EQ(testing::TemporaryNames(dir_.path()), std::vector<std::string>{});
    EXPECT_EQ(testing::TemporaryNames(full_), std::vector<std::string>{});
  }

  testing::TempDir dir_;
  std::string full_;
  bool mounted_ = false;
};

// The lines a file's part ends with: every map line, then what became of it.
std::regex Ending(const std::string& maps, const std::string& failed) {
  return std::regex(maps + "  failed: " + failed + "\n$");
}

TEST_F(CliFullDisk, ARunThatFillsTheDiskSaysNothingOfTheFileWasWritten) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool output;         // written to --output on the full disk, else in place there
    std::int64_t room;   // left for the new files
    std::string maps;    // the map lines before the failure, as a pattern
    std::string failed;  // the last line, after "failed: ", as a pattern
  };
  const std::vector<Case> cases = {
      {"udmf.wad", UdmfWad(), false, 4 * kPage, R"(\n  MAP01     UDMF   things +4  changed +\d+\n)",
       "1 of 2 maps walked, none written; the file was left as it was"},
      {"maps.pk3", MapsPk3(), false, 60 * kPage,
       R"(\n  maps/MAP01\.wad  MAP01 .*\n  maps/MAP02\.wad  MAP02 .*\n)",
       "2 of 2 maps walked, none written; the file was left as it was"},
      {"maps.pk3", MapsPk3(), true, 60 * kPage,
       R"(\n  maps/MAP01\.wad  MAP01 .*\n  maps/MAP02\.wad  MAP02 .*\n)",
       R"(2 of 2 maps walked, none written; ".*/full/out\.pk3" was not written)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.output ? " to --output" : " in place"));
    const auto size = static_cast<std::int64_t>(c.bytes.size());
    if (!Mount((c.output ? 0 : Pages(size)) + c.room)) {
      GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    }
    const std::string path = (c.output ? dir_.path() : std::filesystem::path(full_)) / c.name;
    WriteBytes(path, c.bytes);
    std::vector<std::string> args = {"--seed", "1", path};
    if (c.output) args.insert(args.begin(), {"--output", full_ + "/out.pk3"});
    const auto result = testing::RunProgram(MORVANE_CLI, args, dir_);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_TRUE(std::regex_search(result.out, Ending(c.maps, c.failed))) << result.out;
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(path), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(full_ + "/out.pk3"));
    ExpectNothingLeft();
    std::filesystem::remove(path);
    ASSERT_EQ(::umount2(full_.c_str(), 0), 0) << std::strerror(errno);
    mounted_ = false;
  }
}

// The same where no one may mount a file system: a limit on the size of the
// files a command writes, which the scratch files fit and the archive not.
TEST_F(CliFullDisk, ARunThatPassesAFileSizeLimitSaysNothingOfTheFileWasWritten) {
  const Bytes pk3 = MapsPk3();
  const std::string path = dir_.File("maps.pk3");
  WriteBytes(path, pk3);
  const auto result = RunLimited({"--seed", "1", path}, 120000);
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_TRUE(std::regex_search(
      result.out, Ending(R"(\n  maps/MAP01\.wad  MAP01 .*\n  maps/MAP02\.wad  MAP02 .*\n)",
                         "2 of 2 maps walked, none written; the file was left as it was")))
      << result.out;
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  EXPECT_EQ(ReadBytes(path), pk3);
  ExpectNothingLeft();
}

// A PWAD of the changed maps that passes the limit, where its scratch files
// fit (the copy of FILE is FILE's size, the PWAD a little more): no OUT, no
// hidden file, and FILE as it was.
TEST_F(CliFullDisk, APwadThatPassesAFileSizeLimitIsNotWritten) {
  std::vector<std::uint16_t> types(8000, 3001);
  types[0] = 3004;
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", testing::DoomThingsOfTypes(types));
  const Bytes wad = builder.Build();
  const std::string path = dir_.File("map.wad");
  WriteBytes(path, wad);
  const std::string out = dir_.File("out.wad");
  const auto result =
      RunLimited({"--seed", "1", "--pwad", out, path}, static_cast<rlim_t>(wad.size() + 64));
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_TRUE(std::regex_search(
      result.out, Ending(R"(\n  MAP01 .*\n)",
                         R"(1 of 1 maps walked, none written; ".*/out\.wad" was not written)")))
      << result.out;
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(ReadBytes(path), wad);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace morvane
