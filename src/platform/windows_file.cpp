#include <windows.h>

#include "io/file_error.h"
#include "platform/wad_file.h"
#include "platform/windows_handle_file.h"
#include "platform/windows_text.h"

namespace morvane {
namespace {

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

class WindowsWadFile : public HandleFile<WadFile> {
 public:
  WindowsWadFile(HANDLE handle, std::string path, std::int64_t size, FileIdentity identity)
      : HandleFile(handle, std::move(path), size), identity_(identity) {}

  FileIdentity Identity() const override { return identity_; }

 private:
  FileIdentity identity_;
};

}  // namespace

std::string FullPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  full.resize(length);
  return Narrow(full);
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  // Asking for no access at all shares with any open, even one that shares
  // nothing.
  const HANDLE handle =
      ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto identity = IdentityOf(handle);
  ::CloseHandle(handle);
  return identity;
}

// The open itself is the lock here: nothing can rename over a file open
// without FILE_SHARE_DELETE, so there is no moment for the hook.
void SetBeforeLockHook(std::function<void(const std::string&)>) {}

std::unique_ptr<WadFile> OpenWadFile(const std::string& path, OpenMode mode) {
  const std::string full = FullPath(path);
  const bool writable = mode == OpenMode::kReadWrite;
  // Windows says "Access denied" for both, where the words on other systems
  // say which; and it refuses to write a read-only file, where Wine run by
  // root would not.
  const DWORD attributes = ::GetFileAttributesW(Widen(full).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw FileError(FileError::Kind::kOpen, full, kFolderNotFile);
  }
  if (writable && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    throw FileError(FileError::Kind::kOpen, full, kReadOnlyFile);
  }
  // No sharing with a writer ever; a reader shares with other readers only.
  const HANDLE handle = ::CreateFileW(
      Widen(full).c_str(), writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
      writable ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw FileError(FileError::Kind::kOpen, full, SystemErrorText(::GetLastError()));
  }
  auto fail = [&](const std::string& reason) -> std::unique_ptr<WadFile> {
    ::CloseHandle(handle);
    throw FileError(FileError::Kind::kOpen, full, reason);
  };
  if (::GetFileType(handle) != FILE_TYPE_DISK) return fail("It is not a regular file");
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle, &size)) return fail(SystemErrorText(::GetLastError()));
  const auto identity = IdentityOf(handle);
  if (!identity) return fail(SystemErrorText(::GetLastError()));
  return std::make_unique<WindowsWadFile>(handle, full, size.QuadPart, *identity);
}

}  // namespace morvane
