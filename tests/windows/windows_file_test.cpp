// The Windows file layer, under Wine or on Windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "io/file_error.h"
#include "io/memory_file.h"
#include "pipeline/wad_file_walk.h"
#include "platform/file_store.h"
#include "platform/safe_copy.h"
#include "platform/wad_file.h"
#include "platform/windows_handle_file.h"
#include "platform/windows_text.h"
#include "support/core_rewrite.h"
#include "support/folder_listing.h"
#include "support/open_error.h"
#include "support/sample_wad.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace morvane {
namespace {

using testing::OpenError;

using testing::Bytes;
using testing::BytesOf;

std::string Expected(const std::string& full, DWORD error) {
  return "Cannot open file \"" + full + "\". " + TrimReason(SystemErrorText(error));
}

TEST(WindowsFile, RewritesAFileNamedInCyrillicAsTheInMemoryFileDoes) {
  testing::TempDir dir;
  const auto path = dir.Path("карта.wad");
  testing::WriteBytes(path, testing::SampleWad().Build());
  MemoryFile memory(testing::SampleWad().Build());
  RandomSource a, b;
  a.RandomState = b.RandomState = 21;
  {
    auto file = OpenWadFile(testing::Utf8(path), OpenMode::kReadWrite);
    EXPECT_EQ(file->Path(), testing::Utf8(path));
    EXPECT_NE(file->Path().find("карта.wad"), std::string::npos);
    EXPECT_EQ(UpdateWadMaps(*file, {}, a).things, 9);
  }
  UpdateWadMaps(memory, {}, b);
  EXPECT_EQ(testing::ReadBytes(path), memory.bytes());
  EXPECT_NE(memory.bytes(), testing::SampleWad().Build());
}

TEST(WindowsFile, ASecondOpenOfAFileHeldOpenIsASharingViolation) {
  testing::TempDir dir;
  const std::string path = dir.File("held.wad");
  testing::WriteBytes(dir.Path("held.wad"), testing::SampleWad().Build());
  const std::string full = FullPath(path);
  auto held = OpenWadFile(path, OpenMode::kReadWrite);
  EXPECT_EQ(OpenError(path), Expected(full, ERROR_SHARING_VIOLATION));
  EXPECT_EQ(OpenError(path, OpenMode::kReadOnly), Expected(full, ERROR_SHARING_VIOLATION));
  held.reset();
  EXPECT_NO_THROW(OpenWadFile(path, OpenMode::kReadWrite));
}

TEST(WindowsFile, RefusesReadOnlyAndMissingFilesNamingTheirFullPath) {
  testing::TempDir dir;
  const auto read_only = dir.Path("read-only.wad");
  testing::WriteBytes(read_only, testing::SampleWad().Build());
  ASSERT_TRUE(::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  // In the words other systems give, not "Access denied".
  EXPECT_EQ(OpenError(testing::Utf8(read_only)),
            "Cannot open file \"" + testing::Utf8(read_only) + "\". The file is read-only");
  ::CreateDirectoryW(dir.Path("folder.wad").c_str(), nullptr);
  for (const OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
    EXPECT_EQ(OpenError(testing::Utf8(dir.Path("folder.wad")), mode),
              "Cannot open file \"" + testing::Utf8(dir.Path("folder.wad")) +
                  "\". It is a folder, not a file");
  }
  EXPECT_EQ(testing::ReadBytes(read_only), testing::SampleWad().Build());
  EXPECT_NO_THROW(OpenWadFile(testing::Utf8(read_only), OpenMode::kReadOnly));

  const auto missing = dir.Path("missing.wad");
  EXPECT_EQ(OpenError(testing::Utf8(missing)),
            Expected(testing::Utf8(missing), ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(std::filesystem::exists(missing)) << "the open created the file";
}

TEST(WindowsFile, FullPathsAreAbsoluteWithBackslashes) {
  const std::string full = FullPath("maps\\..\\doom2.wad");
  EXPECT_EQ(full.find(".."), std::string::npos) << full;
  EXPECT_EQ(full.substr(1, 2), ":\\") << full;
  EXPECT_EQ(full.substr(full.size() - 10), "\\doom2.wad");
}

TEST(WindowsFile, CopiesRefuseToReplaceUnlessTold) {
  testing::TempDir dir;
  MemoryFile source(testing::SampleWad().Build());
  const std::string copy = dir.File("копия.wad");
  CopyToNewFile(source, copy, false);
  EXPECT_EQ(testing::ReadBytes(dir.Path("копия.wad")), testing::SampleWad().Build());
  MemoryFile other(Bytes(5));
  EXPECT_THROW(CopyToNewFile(other, copy, false), FileError);
  CopyToNewFile(other, copy, true);
  EXPECT_EQ(testing::ReadBytes(dir.Path("копия.wad")), Bytes(5));
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"копия.wad"})
      << "a temporary copy was left behind";
}

TEST(WindowsFileStore, AReplacementGrowsBesideTheTargetAndTakesItsNameOnCommit) {
  testing::TempDir dir;
  const std::string target = dir.File("карта.wad");
  auto store = MakeFileStore(target, false);
  auto file = store->CreateReplacement();
  EXPECT_EQ(testing::FolderListing(dir.path()),
            std::vector<std::string>{testing::HiddenName("карта.wad", 0)});
  file->WriteAt(4, BytesOf("tail"));
  file->WriteAt(0, BytesOf("head"));
  EXPECT_EQ(file->Size(), 8);
  Bytes back(12);
  EXPECT_EQ(file->ReadAt(0, back), 8u);
  back.resize(8);
  EXPECT_EQ(back, BytesOf("headtail"));
  std::unique_ptr<RandomAccessFile> none;
  file->Commit(none);
  file.reset();
  EXPECT_EQ(testing::ReadBytes(dir.Path("карта.wad")), BytesOf("headtail"));
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"карта.wad"});
}

TEST(WindowsFileStore, AReplacementDestroyedUncommittedIsRemoved) {
  testing::TempDir dir;
  testing::WriteBytes(dir.Path("map.wad"), BytesOf("original"));
  {
    auto file = MakeFileStore(dir.File("map.wad"), true)->CreateReplacement();
    file->WriteAt(0, BytesOf("half"));
  }
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"map.wad"});
  EXPECT_EQ(testing::ReadBytes(dir.Path("map.wad")), BytesOf("original"));
}

TEST(WindowsFileStore, AnExistingTargetIsRefusedUnlessReplacingIsAllowed) {
  testing::TempDir dir;
  const std::string target = dir.File("out.wad");
  testing::WriteBytes(dir.Path("out.wad"), BytesOf("theirs"));
  try {
    MakeFileStore(target, false)->CreateReplacement();
    ADD_FAILURE() << "a replacement for an existing file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kExists);
    EXPECT_EQ(error.path(), target);
  }
  std::filesystem::remove(dir.Path("out.wad"));
  auto file = MakeFileStore(target, false)->CreateReplacement();
  testing::WriteBytes(dir.Path("out.wad"), BytesOf("theirs"));  // appears meanwhile
  std::unique_ptr<RandomAccessFile> none;
  try {
    file->Commit(none);
    ADD_FAILURE() << "renamed over a file that appeared meanwhile";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kExists);
  }
  file.reset();
  EXPECT_EQ(testing::ReadBytes(dir.Path("out.wad")), BytesOf("theirs"));
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"out.wad"});
}

TEST(WindowsFileStore, TheCallersOwnOriginalIsClosedAndReplacedButNoOneElses) {
  testing::TempDir dir;
  const std::string target = dir.File("held.wad");
  testing::WriteBytes(dir.Path("held.wad"), BytesOf("original"));
  auto store = MakeFileStore(target, true);
  {
    auto other = OpenWadFile(target, OpenMode::kReadWrite);
    auto file = store->CreateReplacement();
    file->WriteAt(0, BytesOf("new"));
    std::unique_ptr<RandomAccessFile> none;
    try {
      file->Commit(none);
      ADD_FAILURE() << "renamed over a file another command holds";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::kWrite);
      EXPECT_EQ(error.path(), target);
      EXPECT_NE(error.reason().find(testing::HiddenName("held.wad", 0)), std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(testing::ReadBytes(dir.Path("held.wad")), BytesOf("original"));
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"held.wad"});

  std::unique_ptr<RandomAccessFile> held = OpenWadFile(target, OpenMode::kReadWrite);
  auto file = store->CreateReplacement();
  file->WriteAt(0, BytesOf("new"));
  file->Commit(held);
  EXPECT_EQ(held, nullptr) << "the original stayed open";
  EXPECT_EQ(testing::ReadBytes(dir.Path("held.wad")), BytesOf("new"));
}

TEST(WindowsFileStore, WhenEveryNameIsTakenNothingOfAnyoneElseIsRemoved) {
  testing::TempDir dir;
  for (int n = 0; n < 100; ++n)
    testing::WriteBytes(dir.Path(testing::HiddenName("out.wad", n)), BytesOf("theirs"));
  try {
    MakeFileStore(dir.File("out.wad"), false)->CreateReplacement();
    ADD_FAILURE() << "created a file under a taken name";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kWrite);
    EXPECT_NE(error.reason().find(testing::HiddenName("out.wad", 99)), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(testing::FolderListing(dir.path()).size(), 100u);
  for (int n = 0; n < 100; ++n) {
    EXPECT_EQ(testing::ReadBytes(dir.Path(testing::HiddenName("out.wad", n))), BytesOf("theirs"))
        << n;
  }
}

TEST(WindowsFileStore, AScratchFileHoldsWhatIsWrittenAndIsGoneWhenDestroyed) {
  testing::TempDir dir;
  testing::WriteBytes(dir.Path("map.wad"), BytesOf("original"));
  {
    auto scratch = MakeFileStore(dir.File("map.wad"), false)->CreateScratch();
    scratch->WriteAt(2, BytesOf("work"));
    EXPECT_EQ(scratch->Size(), 6);
    Bytes back(6);
    EXPECT_EQ(scratch->ReadAt(0, back), 6u);
    EXPECT_EQ(back,
              (Bytes{{}, {}, std::byte{'w'}, std::byte{'o'}, std::byte{'r'}, std::byte{'k'}}));
  }
  EXPECT_EQ(testing::FolderListing(dir.path()), std::vector<std::string>{"map.wad"});
}

TEST(WindowsFile, TellsFilesApartByIdentityEvenWhileOneIsHeld) {
  testing::TempDir dir;
  testing::WriteBytes(dir.Path("real.wad"), testing::SampleWad().Build());
  testing::WriteBytes(dir.Path("copy.wad"), testing::SampleWad().Build());
  const std::string real = dir.File("real.wad");
  auto held = OpenWadFile(real, OpenMode::kReadWrite);  // shares nothing
  const auto identity = IdentifyFile(real);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(*identity, held->Identity());
  EXPECT_EQ(IdentifyFile(dir.File("sub\\..\\REAL.WAD")), identity);
  EXPECT_NE(IdentifyFile(dir.File("copy.wad")), identity);
  EXPECT_EQ(IdentifyFile(dir.File("missing.wad")), std::nullopt);
}

// A write the system reports done with nothing written sets no error code:
// the message must not be whatever an earlier call left behind.
TEST(WindowsFile, AWriteThatSucceedsWithNothingWrittenIsAnErrorOfItsOwn) {
  struct StallingFile : HandleFile<RandomAccessFile> {
    using HandleFile::HandleFile;
    BOOL WriteSome(const void* data, DWORD size, DWORD* put, OVERLAPPED* at) override {
      if (calls++ == 0) return HandleFile::WriteSome(data, size / 2, put, at);
      ::SetLastError(ERROR_SHARING_VIOLATION);
      *put = 0;
      return TRUE;
    }
    int calls = 0;
  };
  testing::TempDir dir;
  const HANDLE handle = ::CreateFileW(dir.Path("stall.wad").c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  StallingFile file(handle, "stall.wad", 0);
  try {
    file.WriteAt(0, BytesOf("ten bytes!"));
    ADD_FAILURE() << "a stalled write reported success";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kWrite);
    EXPECT_EQ(error.reason(), "Nothing could be written");
    EXPECT_EQ(error.bytes_written(), 5u);
  }
  EXPECT_EQ(file.Size(), 5);
}

// A program's path as Windows takes it: a Unix path under Wine is on Z:.
std::wstring ProgramPath(const char* path) {
  std::wstring program = Widen(path);
  return program.starts_with(L"/") ? L"Z:" + program : program;
}

// morvane-cli.exe run in `folder` with `args`, its output into the files
// `out` and `err`, or dropped where they are empty; returns its exit code.
DWORD RunCli(const std::wstring& args, const std::filesystem::path& folder,
             const std::filesystem::path& out = {}, const std::filesystem::path& err = {}) {
  std::wstring command = L"\"" + ProgramPath(MORVANE_CLI) + L"\" " + args;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const std::filesystem::path& path) {
    return ::CreateFileW(path.empty() ? L"NUL" : path.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         path.empty() ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
  };
  const HANDLE nul = open(out);
  const HANDLE nul_err = open(err);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = nul;
  startup.hStdError = nul_err;
  PROCESS_INFORMATION process{};
  DWORD code = 999;
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       folder.wstring().c_str(), &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(nul);
  ::CloseHandle(nul_err);
  return code;
}

// "/?" is the help, as Windows programs take it; a read-only file and a
// folder are named in the words other systems give, with what to do.
TEST(WindowsCommandLine, TakesSlashQuestionMarkAndNamesReadOnlyFilesAndFolders) {
  testing::TempDir dir, output;
  const auto out = output.Path("out.txt"), err = output.Path("err.txt");
  ASSERT_EQ(RunCli(L"/?", dir.Path(""), out, err), 0u);
  EXPECT_TRUE(testing::TextOf(testing::ReadBytes(out)).starts_with("Usage: morvane-cli "));
  EXPECT_EQ(testing::ReadBytes(err), Bytes{});

  testing::WriteBytes(dir.Path("held.wad"), testing::SampleWad().Build());
  ASSERT_TRUE(::SetFileAttributesW(dir.Path("held.wad").c_str(), FILE_ATTRIBUTE_READONLY));
  ::CreateDirectoryW(dir.Path("maps.wad").c_str(), nullptr);
  struct Case {
    const wchar_t* file;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {L"held.wad", "morvane-cli: Cannot open file \"" + testing::Utf8(dir.Path("held.wad")) +
                        "\". The file is read-only\r\n"
                        "morvane-cli: use --output OUT to write the shuffled file elsewhere\r\n"},
      {L"maps.wad", "morvane-cli: Cannot open file \"" + testing::Utf8(dir.Path("maps.wad")) +
                        "\". It is a folder, not a file\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCli(std::wstring(L"--seed 1 ") + c.file, dir.Path(""), out, err), 1u);
    EXPECT_EQ(testing::TextOf(testing::ReadBytes(err)), c.errors);
  }
  EXPECT_EQ(testing::ReadBytes(dir.Path("held.wad")), testing::SampleWad().Build());
}

// Both programs ask to run as the user who starts them: without it, Windows
// may take a 32-bit program for an installer and send its writes under
// Program Files to a VirtualStore copy.
TEST(WindowsPrograms, DeclareInTheirManifestsThatTheyRunAsInvoker) {
  for (const char* program : {MORVANE_CLI, MORVANE_WINDOW}) {
    SCOPED_TRACE(program);
    const HMODULE module =
        ::LoadLibraryExW(ProgramPath(program).c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    const std::string manifest(bytes, ::SizeofResource(module, found));
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << manifest;
    ::FreeLibrary(module);
  }
}

TEST(WindowsCommandLine, OutputAndBackupAreBuiltBesideTheirNames) {
  testing::TempDir dir;
  testing::WriteBytes(dir.Path("карта.wad"), testing::SampleWad().Build());
  MemoryFile expected(testing::SampleWad().Build());
  RandomSource random;
  random.RandomState = 3;
  UpdateWadMaps(expected, {}, random);

  ASSERT_EQ(RunCli(L"--seed 3 --output копия.wad карта.wad", dir.Path("")), 0u);
  EXPECT_EQ(testing::ReadBytes(dir.Path("копия.wad")), expected.bytes());
  EXPECT_EQ(testing::ReadBytes(dir.Path("карта.wad")), testing::SampleWad().Build());
  EXPECT_EQ(RunCli(L"--seed 3 --output копия.wad карта.wad", dir.Path("")), 1u);

  ASSERT_EQ(RunCli(L"--seed 3 --backup карта.wad", dir.Path("")), 0u);
  EXPECT_EQ(testing::ReadBytes(dir.Path("карта.wad.bak")), testing::SampleWad().Build());
  EXPECT_EQ(testing::ReadBytes(dir.Path("карта.wad")), expected.bytes());
  EXPECT_EQ(RunCli(L"--backup карта.wad", dir.Path("")), 1u)
      << "a second backup replaced the first";
  EXPECT_EQ(RunCli(L"--backup --force карта.wad .\\КАРТА.WAD", dir.Path("")), 2u);
  EXPECT_EQ(testing::ReadBytes(dir.Path("карта.wad.bak")), testing::SampleWad().Build());
  EXPECT_EQ(testing::FolderListing(dir.path()),
            (std::vector<std::string>{"карта.wad", "карта.wad.bak", "копия.wad"}));
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The system cannot rename over a file held open: the command lets go of the
// original, then moves the rebuilt file over it.
TEST(WindowsCommandLine, AUdmfWadAndAnArchiveAreReplacedByTheirRebuiltFiles) {
  testing::TempDir dir;
  testing::WadBuilder builder;
  builder.Add("MAP01").Add("TEXTMAP",
                           testing::BytesOf("namespace = \"zdoom\";\n"
                                            "thing { x = 0.0; y = 0.0; type = 0x0BB9; }\n"
                                            "thing { x = 1.0; y = 0.0; type = 0x0BB9; }\n"
                                            "thing { x = 2.0; y = 0.0; type = 0x0BBC; }\n"
                                            "thing { x = 3.0; y = 0.0; type = 0x0BBC; }\n"));
  builder.Add("ENDMAP");
  const Bytes udmf = builder.Build();
  const Bytes expected = testing::CoreRewrite(udmf, 3);
  ASSERT_NE(expected.size(), udmf.size());
  testing::WriteBytes(dir.Path("карта.wad"), udmf);
  ASSERT_EQ(RunCli(L"--seed 3 карта.wad", dir.Path("")), 0u);
  EXPECT_EQ(testing::ReadBytes(dir.Path("карта.wad")), expected);

  // An archive of one map and a text; the text's stored bytes come through.
  const Bytes pk3 = testing::BuildZip(
      {{.name = "maps/MAP01.wad", .data = testing::TextOf(testing::SampleWad().Build())},
       {.name = "credits.txt", .data = "Thanks to everyone.\n"}});
  testing::WriteBytes(dir.Path("набор.pk3"), pk3);
  ASSERT_EQ(RunCli(L"--seed 3 набор.pk3", dir.Path("")), 0u);
  const Bytes after = testing::ReadBytes(dir.Path("набор.pk3"));
  EXPECT_EQ(after, testing::CoreRewrite(pk3, 3));
  const testing::ZipView now = testing::ViewZip(after), was = testing::ViewZip(pk3);
  ASSERT_EQ(now.entries.size(), 2u);
  EXPECT_NE(now.entries[0].data, was.entries[0].data);
  EXPECT_EQ(now.entries[1], was.entries[1]);
  EXPECT_EQ(testing::FolderListing(dir.path()),
            (std::vector<std::string>{"карта.wad", "набор.pk3"}));
}

}  // namespace
}  // namespace morvane
