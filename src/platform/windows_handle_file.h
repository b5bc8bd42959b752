#pragma once

// A RandomAccessFile over a Windows file handle, for the files the platform
// layer opens or creates.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "io/file_error.h"
#include "platform/windows_text.h"

namespace morvane {

// `Base` is RandomAccessFile or one of its kin. Reads and writes name their
// offset, so the handle's own position never matters. Errors name Path() and
// end with `note`, which can say which of several files on disk it was.
template <typename Base>
class HandleFile : public Base {
 public:
  HandleFile(HANDLE handle, std::string path, std::int64_t size, std::string note = "")
      : handle_(handle), path_(std::move(path)), size_(size), note_(std::move(note)) {}
  ~HandleFile() override { Close(); }
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  const std::string& Path() const override { return path_; }
  std::int64_t Size() const override { return size_; }
  std::int64_t SizeNow() const override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) {
      throw FileError(FileError::Kind::kRead, path_, Reason(SystemErrorText(::GetLastError())));
    }
    return static_cast<std::int64_t>(size.QuadPart);
  }

  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      DWORD got = 0;
      OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
      if (!ReadSome(out.data() + done, Ask(out.size() - done), &got, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        throw FileError(FileError::Kind::kRead, path_, Reason(SystemErrorText(error)));
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  // Writes past the end grow the file, and Size() follows.
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      DWORD put = 0;
      OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
      if (!WriteSome(data.data() + done, Ask(data.size() - done), &put, &at)) {
        throw FileError(FileError::Kind::kWrite, path_, Reason(SystemErrorText(::GetLastError())),
                        done);
      }
      // A write that succeeds with nothing written sets no error code.
      if (put == 0) {
        throw FileError(FileError::Kind::kWrite, path_, Reason("Nothing could be written"), done);
      }
      done += put;
      size_ = std::max(size_, offset + static_cast<std::int64_t>(done));
    }
  }

  void Flush() override {
    if (!::FlushFileBuffers(handle_)) {
      throw FileError(FileError::Kind::kWrite, path_, Reason(SystemErrorText(::GetLastError())));
    }
  }

 protected:
  HANDLE handle() const { return handle_; }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  std::string Reason(const std::string& reason) const { return TrimReason(reason) + note_; }

  // The system calls, apart so that tests can stand in for them.
  virtual BOOL ReadSome(void* out, DWORD size, DWORD* got, OVERLAPPED* at) {
    return ::ReadFile(handle_, out, size, got, at);
  }
  virtual BOOL WriteSome(const void* data, DWORD size, DWORD* put, OVERLAPPED* at) {
    return ::WriteFile(handle_, data, size, put, at);
  }

 private:
  static OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return at;
  }
  static DWORD Ask(std::size_t left) {
    return static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
  }

  HANDLE handle_;
  std::string path_;
  std::int64_t size_;
  std::string note_;
};

}  // namespace morvane
