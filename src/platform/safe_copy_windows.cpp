#include <windows.h>

#include <vector>

#include "platform/safe_copy.h"
#include "platform/wad_file.h"
#include "platform/windows_text.h"
#include "wad/wad_error.h"

namespace morvane {

void CopyToNewFile(RandomAccessFile& source, const std::string& destination, bool replace) {
  const std::string full = FullPath(destination);
  auto fail = [&](const std::string& reason) {
    throw WadError(WadError::Kind::kCopy, full, reason);
  };
  const std::wstring target = Widen(full);
  if (!replace && ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    fail("It already exists");
  }

  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L".morvane-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(attempt);
    handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) fail(SystemErrorText(::GetLastError()));

  std::string failure;
  try {
    std::vector<std::byte> block(64 * 1024);
    for (std::int64_t offset = 0; offset < source.Size() && failure.empty();) {
      const std::size_t got = source.ReadAt(offset, block);
      if (got == 0) failure = "The file being copied ended early";
      DWORD put = 0;
      if (failure.empty() &&
          (!::WriteFile(handle, block.data(), static_cast<DWORD>(got), &put, nullptr) ||
           put != got)) {
        failure = SystemErrorText(::GetLastError());
      }
      offset += static_cast<std::int64_t>(got);
    }
  } catch (const WadError& error) {
    failure = "Reading \"" + error.path() + "\" failed: " + error.reason();
  }
  if (failure.empty() && !::FlushFileBuffers(handle)) failure = SystemErrorText(::GetLastError());
  ::CloseHandle(handle);
  if (failure.empty() &&
      !::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
    const DWORD error = ::GetLastError();
    failure = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? "It already exists"
                                                                          : SystemErrorText(error);
  }
  if (!failure.empty()) {
    ::DeleteFileW(temporary.c_str());
    fail(failure);
  }
}

}  // namespace morvane
