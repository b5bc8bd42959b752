#include <windows.h>

#include <filesystem>

#include "io/file_error.h"
#include "platform/file_store.h"
#include "platform/temporary_scratch.h"
#include "platform/wad_file.h"
#include "platform/windows_handle_file.h"
#include "platform/windows_text.h"

namespace morvane {
namespace {

// Names tried for a new file before giving up.
constexpr int kNameTries = 100;

class WindowsReplacement : public HandleFile<ReplacementFile> {
 public:
  WindowsReplacement(HANDLE handle, std::wstring temporary, std::string target,
                     bool replace_existing)
      : HandleFile(handle, target, 0, " (in the new file " + Quoted(Narrow(temporary)) + ")"),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        replace_existing_(replace_existing) {}
  // Only ever the name this object created.
  ~WindowsReplacement() override {
    Close();
    if (!committed_) ::DeleteFileW(temporary_.c_str());
  }

  void Commit(std::unique_ptr<RandomAccessFile>& held) override {
    if (committed_) return;
    if (!::FlushFileBuffers(handle())) Fail("flushing", ::GetLastError());
    Close();
    // The original is open with no sharing: nothing can be renamed over it.
    held.reset();
    const DWORD flags =
        MOVEFILE_WRITE_THROUGH | (replace_existing_ ? MOVEFILE_REPLACE_EXISTING : DWORD{0});
    if (!::MoveFileExW(temporary_.c_str(), Widen(target_).c_str(), flags)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        throw FileError(FileError::Kind::kExists, target_, "");
      }
      Fail("renaming", error);
    }
    committed_ = true;
  }

 private:
  [[noreturn]] void Fail(const char* doing, DWORD error) const {
    throw FileError(FileError::Kind::kWrite, target_,
                    TrimReason(SystemErrorText(error)) + " (" + doing + " the new file " +
                        Quoted(Narrow(temporary_)) + ")");
  }

  std::wstring temporary_;
  std::string target_;
  bool replace_existing_;
  bool committed_ = false;
};

class WindowsFileStore : public FileStore {
 public:
  WindowsFileStore(std::string target, bool replace_existing)
      : target_(std::move(target)), replace_existing_(replace_existing) {}

  std::unique_ptr<ReplacementFile> CreateReplacement() override {
    const DWORD attributes = ::GetFileAttributesW(Widen(target_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!replace_existing_) throw FileError(FileError::Kind::kExists, target_, "");
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw FileError(FileError::Kind::kWrite, target_, kFolderNotFile);
      }
    }
    std::wstring name;
    const HANDLE handle = CreateNamed(name, FILE_ATTRIBUTE_NORMAL);
    return std::make_unique<WindowsReplacement>(handle, name, target_, replace_existing_);
  }

  std::unique_ptr<RandomAccessFile> CreateScratch() override {
    std::wstring name;
    const HANDLE handle = CreateNamed(name, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    return std::make_unique<HandleFile<RandomAccessFile>>(handle, target_, 0,
                                                          " (in a scratch file beside it)");
  }

 private:
  // A new, empty file under a name no other file has, shared with no one.
  HANDLE CreateNamed(std::wstring& name, DWORD flags) {
    const std::filesystem::path target(Widen(target_));
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      name = (target.parent_path() /
              (L"." + target.filename().wstring() + L".morvane-" +
               std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter_++)))
                 .wstring();
      const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, flags, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return handle;
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        throw FileError(FileError::Kind::kWrite, target_,
                        TrimReason(SystemErrorText(error)) + " (creating the new file " +
                            Quoted(Narrow(name)) + ")");
      }
    }
    throw FileError(FileError::Kind::kWrite, target_,
                    "No name is free for a new file beside it: " + Quoted(Narrow(name)) +
                        " and the " + std::to_string(kNameTries - 1) +
                        " names before it are taken");
  }

  std::string target_;
  bool replace_existing_;
  unsigned counter_ = 0;
};

}  // namespace

std::unique_ptr<FileStore> MakeFileStore(const std::string& target, bool replace_existing) {
  return std::make_unique<WindowsFileStore>(FullPath(target), replace_existing);
}

std::unique_ptr<RandomAccessFile> CreateTemporaryScratch(const std::string& target,
                                                         std::string& folder, std::string& why) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) {
    folder = "the temporary folder";
    why = TrimReason(SystemErrorText(::GetLastError()));
    return nullptr;
  }
  std::wstring base(buffer, length);
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  folder = Narrow(base);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::wstring name = base + L"\\morvane-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter++) + L".tmp";
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      return std::make_unique<HandleFile<RandomAccessFile>>(
          handle, target, 0, " (in a scratch file in " + Quoted(Narrow(base)) + ")");
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      why = TrimReason(SystemErrorText(error));
      return nullptr;
    }
  }
  why = "no name is free for a new file there";
  return nullptr;
}

void SetBeforeRenameHook(std::function<int(const std::string&)>) {}

}  // namespace morvane
