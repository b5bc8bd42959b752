#pragma once

// A shared library loaded with dlopen when it is first needed, for the
// libraries most runs never use: linked, each would cost every run its
// loading at start.

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace morvane {

class SharedLibrary {
 public:
  // Loads `soname`; `need` says who needs it, for the error ("Reading ZIP
  // archives needs libzip"). Throws std::runtime_error where it cannot be
  // loaded. Never closed: the process ends with it loaded.
  SharedLibrary(const char* soname, const char* need) : soname_(soname), need_(need) {
    library_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) Fail(::dlerror());
  }

  // Sets `function` to the library's function `name`, or throws.
  template <typename Function>
  void Find(const char* name, Function& function) const {
    ::dlerror();
    function = reinterpret_cast<Function>(::dlsym(library_, name));
    if (function == nullptr) Fail(::dlerror());
  }

 private:
  [[noreturn]] void Fail(const char* reason) const {
    throw std::runtime_error(
        std::string(need_) + " (" + soname_ +
        "), which could not be loaded: " + (reason ? reason : "no reason given"));
  }

  const char* soname_;
  const char* need_;
  void* library_ = nullptr;
};

}  // namespace morvane
