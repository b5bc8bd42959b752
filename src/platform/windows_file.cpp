#include <windows.h>

#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "wad/wad_error.h"

namespace morvane {
namespace {

class WindowsFile : public RandomAccessFile {
 public:
  WindowsFile(HANDLE handle, std::string path, std::int64_t size)
      : handle_(handle), path_(std::move(path)), size_(size) {}
  ~WindowsFile() override { ::CloseHandle(handle_); }

  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return size_; }

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    Seek(offset, WadError::Kind::kRead);
    std::size_t done = 0;
    while (done < out.size()) {
      DWORD got = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
      if (!::ReadFile(handle_, out.data() + done, ask, &got, nullptr)) {
        throw WadError(WadError::Kind::kRead, path_, SystemErrorText(::GetLastError()));
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    Seek(offset, WadError::Kind::kWrite);
    std::size_t done = 0;
    while (done < data.size()) {
      DWORD put = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
      if (!::WriteFile(handle_, data.data() + done, ask, &put, nullptr) || put == 0) {
        throw WadError(WadError::Kind::kWrite, path_, SystemErrorText(::GetLastError()), done);
      }
      done += put;
    }
  }

  void Flush() override {
    if (!::FlushFileBuffers(handle_)) {
      throw WadError(WadError::Kind::kWrite, path_, SystemErrorText(::GetLastError()));
    }
  }

 private:
  void Seek(std::int64_t offset, WadError::Kind kind) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      throw WadError(kind, path_, SystemErrorText(::GetLastError()));
    }
  }

  HANDLE handle_;
  std::string path_;
  std::int64_t size_;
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

std::unique_ptr<RandomAccessFile> OpenWadFile(const std::string& path, OpenMode mode) {
  const std::string full = FullPath(path);
  const bool writable = mode == OpenMode::kReadWrite;
  // Windows refuses to write a read-only file; say so the same way where the
  // system would not (Wine run by root).
  const DWORD attributes = ::GetFileAttributesW(Widen(full).c_str());
  if (writable && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    throw WadError(WadError::Kind::kOpen, full, SystemErrorText(ERROR_ACCESS_DENIED));
  }
  // No sharing with a writer ever; a reader shares with other readers only.
  const HANDLE handle = ::CreateFileW(
      Widen(full).c_str(), writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
      writable ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw WadError(WadError::Kind::kOpen, full, SystemErrorText(::GetLastError()));
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    throw WadError(WadError::Kind::kOpen, full, "It is not a regular file");
  }
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle, &size)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    throw WadError(WadError::Kind::kOpen, full, SystemErrorText(error));
  }
  return std::make_unique<WindowsFile>(handle, full, size.QuadPart);
}

}  // namespace morvane
