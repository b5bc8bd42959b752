#include <gcrypt.h>

#include <cstddef>
#include <memory>
#include <stdexcept>

#include "io/byte_block.h"
#include "io/file_error.h"
#include "platform/sha256.h"

namespace morvane {
namespace {

struct CloseDigest {
  void operator()(gcry_md_hd_t digest) const { gcry_md_close(digest); }
};

// libgcrypt wants its version checked once before any other call; no
// secure memory is asked for, as nothing here is a secret.
void StartLibrary() {
  static const bool started = [] {
    if (gcry_check_version(nullptr) == nullptr) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  if (!started) throw std::runtime_error("libgcrypt could not be started");
}

}  // namespace

std::string Sha256Hex(RandomAccessFile& file, const std::function<void()>& check_stop) {
  StartLibrary();
  gcry_md_hd_t handle = nullptr;
  if (gcry_md_open(&handle, GCRY_MD_SHA256, 0) != 0) {
    throw std::runtime_error("libgcrypt could not make a SHA-256 digest");
  }
  const std::unique_ptr<gcry_md_handle, CloseDigest> digest(handle);
  ByteBlock block(kBlockSize);
  const std::int64_t size = file.Size();
  for (std::int64_t offset = 0; offset < size;) {
    if (check_stop) check_stop();
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, kBlockSize));
    ReadExactly(file, offset, std::span(block.data(), count));
    gcry_md_write(digest.get(), block.data(), count);
    offset += static_cast<std::int64_t>(count);
  }
  const unsigned char* sum = gcry_md_read(digest.get(), GCRY_MD_SHA256);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < gcry_md_get_algo_dlen(GCRY_MD_SHA256); ++i) {
    hex += kDigits[sum[i] >> 4];
    hex += kDigits[sum[i] & 15];
  }
  return hex;
}

}  // namespace morvane
