#include <gcrypt.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "io/byte_block.h"
#include "io/file_error.h"
#include "platform/sha256.h"

#ifdef MORVANE_GCRYPT_SONAME
#include "platform/shared_library.h"
#endif

namespace morvane {
namespace {

// The calls a digest makes. A build with MORVANE_GCRYPT_SONAME loads the
// shared library at the first digest, so that the runs that make none (all
// but --pwad) do not pay for loading it at start; one without links it.
struct Gcrypt {
  decltype(&::gcry_check_version) check_version;
  decltype(&::gcry_control) control;
  decltype(&::gcry_md_open) md_open;
  decltype(&::gcry_md_close) md_close;
  decltype(&::gcry_md_write) md_write;
  decltype(&::gcry_md_read) md_read;
  decltype(&::gcry_md_get_algo_dlen) md_get_algo_dlen;
};

#ifdef MORVANE_GCRYPT_SONAME
Gcrypt Load() {
  const SharedLibrary library(MORVANE_GCRYPT_SONAME, "A SHA-256 digest needs libgcrypt");
  Gcrypt gcrypt;
  library.Find("gcry_check_version", gcrypt.check_version);
  library.Find("gcry_control", gcrypt.control);
  library.Find("gcry_md_open", gcrypt.md_open);
  library.Find("gcry_md_close", gcrypt.md_close);
  library.Find("gcry_md_write", gcrypt.md_write);
  library.Find("gcry_md_read", gcrypt.md_read);
  library.Find("gcry_md_get_algo_dlen", gcrypt.md_get_algo_dlen);
  return gcrypt;
}
#else
Gcrypt Load() {
  return {&::gcry_check_version, &::gcry_control, &::gcry_md_open,         &::gcry_md_close,
          &::gcry_md_write,      &::gcry_md_read, &::gcry_md_get_algo_dlen};
}
#endif

// libgcrypt wants its version checked once before any other call; no
// secure memory is asked for, as nothing here is a secret. Throws
// std::runtime_error where the library cannot be loaded or started.
const Gcrypt& Library() {
  static const Gcrypt gcrypt = [] {
    const Gcrypt loaded = Load();
    if (loaded.check_version(nullptr) == nullptr) {
      throw std::runtime_error("libgcrypt could not be started");
    }
    loaded.control(GCRYCTL_DISABLE_SECMEM, 0);
    loaded.control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return loaded;
  }();
  return gcrypt;
}

}  // namespace

std::string Sha256Hex(RandomAccessFile& file, const std::function<void()>& check_stop) {
  const Gcrypt& gcrypt = Library();
  gcry_md_hd_t handle = nullptr;
  if (gcrypt.md_open(&handle, GCRY_MD_SHA256, 0) != 0) {
    throw std::runtime_error("libgcrypt could not make a SHA-256 digest");
  }
  const auto close = [&gcrypt](gcry_md_hd_t open) { gcrypt.md_close(open); };
  const std::unique_ptr<gcry_md_handle, decltype(close)> digest(handle, close);
  ByteBlock block(kBlockSize);
  const std::int64_t size = file.Size();
  for (std::int64_t offset = 0; offset < size;) {
    if (check_stop) check_stop();
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, kBlockSize));
    ReadExactly(file, offset, std::span(block.data(), count));
    gcrypt.md_write(digest.get(), block.data(), count);
    offset += static_cast<std::int64_t>(count);
  }
  const unsigned char* sum = gcrypt.md_read(digest.get(), GCRY_MD_SHA256);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < gcrypt.md_get_algo_dlen(GCRY_MD_SHA256); ++i) {
    hex += kDigits[sum[i] >> 4];
    hex += kDigits[sum[i] & 15];
  }
  return hex;
}

}  // namespace morvane
