#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "wad_builder.h"

namespace morvane::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class WindowsTempDir {
 public:
  WindowsTempDir() {
    static int counter = 0;
    path_ =
        std::filesystem::temp_directory_path() /
        ("morvane-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~WindowsTempDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  // `name` in UTF-8.
  std::filesystem::path File(const std::string& name) const {
    return path_ / std::filesystem::u8path(name);
  }

 private:
  std::filesystem::path path_;
};

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = std::byte(text[i]);
  return bytes;
}

inline Bytes SampleWad() {
  WadBuilder builder;
  builder.Add("MAP01").AddDoomThings("THINGS", DoomThingsOfTypes({9, 3001, 2011, 2048, 2023, 64}));
  return builder.Build();
}

}  // namespace morvane::testing
