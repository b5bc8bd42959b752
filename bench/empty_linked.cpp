// An empty C++ program that loads the libraries morvane-cli loads at start
// (the C++ runtime; libzip waits for the first archive): what loading them
// costs before morvane-cli does anything of its own.

#include <iostream>

int main(int argc, char**) {
  // Never true; keeps the library needed, as the linker may drop unused ones.
  if (argc < 0) std::cout << argc;
  return 0;
}
