// An empty C++ program linked with morvane-cli's libraries: what loading them
// costs before morvane-cli does anything of its own.

#include <zip.h>

#include <iostream>

int main(int argc, char**) {
  // Never true; keeps the libraries needed, as the linker drops unused ones.
  if (argc < 0) {
    std::cout << zip_libzip_version();
  }
  return 0;
}
