// An empty C++ program that loads the libraries morvane-cli loads at start
// (the C++ runtime; libzip waits for the first archive): what loading them
// costs before morvane-cli does anything of its own. It runs no initialiser
// of its own either (no <iostream>, whose streams are set up at start), so
// that whatever morvane-cli sets up before main is counted as its own.

#include <exception>

int main(int argc, char**) {
  // Never true; keeps the library needed, as the linker may drop unused ones.
  if (argc < 0) std::terminate();
  return 0;
}
