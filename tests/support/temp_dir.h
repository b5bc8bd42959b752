#pragma once

// A fresh folder for a test's files, and the files' bytes, on POSIX systems
// and on Windows. Names are UTF-8, as the program's own functions take them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/bytes.h"

#ifdef _WIN32
#include <process.h>
#else
#include <stdlib.h>
#endif

namespace morvane::testing {

// A path as UTF-8 text, and UTF-8 text as a path: on Windows the narrow
// strings of std::filesystem are in the ANSI code page instead.
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
inline std::filesystem::path PathOf(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    static int made = 0;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const std::string prefix = "morvane-" + std::to_string(::_getpid()) + "-";
    do {
      path_ = base / (prefix + std::to_string(made++));
    } while (!std::filesystem::create_directory(path_));
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
  }
  ~TempDir() {
    // A test may leave the folder or its files read-only.
    std::error_code ignored;
    const auto writable = std::filesystem::perms::owner_all;
    const auto add = std::filesystem::perm_options::add;
    std::filesystem::permissions(path_, writable, add, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), writable, add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` in the folder, as a path and as UTF-8 text.
  std::filesystem::path Path(const std::string& name) const { return path_ / PathOf(name); }
  std::string File(const std::string& name) const { return Utf8(Path(name)); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return BytesOf(text);
}

}  // namespace morvane::testing
