// The archive layer's calls into libzip, for a build that loads the shared
// libzip only when the first archive is met: a run on WAD files then never
// pays for loading it and the libraries it brings (libcrypto, libbz2), about
// as long again as the rest of the program's start. Each function here has
// libzip's name and prototype and passes the call on; the library is loaded,
// and every function looked up, at the first call, so a missing one fails
// there and never midway through an archive.

#include <zip.h>

#include <cstdarg>

#include "platform/shared_library.h"

#ifndef MORVANE_LIBZIP_SONAME
#error "MORVANE_LIBZIP_SONAME names the shared libzip to load"
#endif

namespace morvane {
namespace {

struct Libzip {
  decltype(&::zip_close) close;
  decltype(&::zip_compression_method_supported) compression_method_supported;
  decltype(&::zip_discard) discard;
  decltype(&::zip_error_code_zip) error_code_zip;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_error_init) error_init;
  decltype(&::zip_error_init_with_code) error_init_with_code;
  decltype(&::zip_error_set) error_set;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_error_to_data) error_to_data;
  decltype(&::zip_fclose) fclose;
  decltype(&::zip_file_get_error) file_get_error;
  decltype(&::zip_file_replace) file_replace;
  decltype(&::zip_file_set_mtime) file_set_mtime;
  decltype(&::zip_fopen_index) fopen_index;
  decltype(&::zip_fread) fread;
  decltype(&::zip_get_error) get_error;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_open_from_source) open_from_source;
  decltype(&::zip_register_cancel_callback_with_state) register_cancel_callback_with_state;
  decltype(&::zip_set_file_compression) set_file_compression;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_source_function_create) source_function_create;
  decltype(&::zip_source_seek_compute_offset) source_seek_compute_offset;
  decltype(&::zip_stat_index) stat_index;
  decltype(&::zip_stat_init) stat_init;
  decltype(&::zip_unchange) unchange;
};

Libzip Load() {
  const SharedLibrary library(MORVANE_LIBZIP_SONAME, "Reading ZIP archives needs libzip");
  Libzip zip;
  library.Find("zip_close", zip.close);
  library.Find("zip_compression_method_supported", zip.compression_method_supported);
  library.Find("zip_discard", zip.discard);
  library.Find("zip_error_code_zip", zip.error_code_zip);
  library.Find("zip_error_fini", zip.error_fini);
  library.Find("zip_error_init", zip.error_init);
  library.Find("zip_error_init_with_code", zip.error_init_with_code);
  library.Find("zip_error_set", zip.error_set);
  library.Find("zip_error_strerror", zip.error_strerror);
  library.Find("zip_error_to_data", zip.error_to_data);
  library.Find("zip_fclose", zip.fclose);
  library.Find("zip_file_get_error", zip.file_get_error);
  library.Find("zip_file_replace", zip.file_replace);
  library.Find("zip_file_set_mtime", zip.file_set_mtime);
  library.Find("zip_fopen_index", zip.fopen_index);
  library.Find("zip_fread", zip.fread);
  library.Find("zip_get_error", zip.get_error);
  library.Find("zip_get_num_entries", zip.get_num_entries);
  library.Find("zip_open_from_source", zip.open_from_source);
  library.Find("zip_register_cancel_callback_with_state", zip.register_cancel_callback_with_state);
  library.Find("zip_set_file_compression", zip.set_file_compression);
  library.Find("zip_source_free", zip.source_free);
  library.Find("zip_source_function_create", zip.source_function_create);
  library.Find("zip_source_seek_compute_offset", zip.source_seek_compute_offset);
  library.Find("zip_stat_index", zip.stat_index);
  library.Find("zip_stat_init", zip.stat_init);
  library.Find("zip_unchange", zip.unchange);
  return zip;
}

// Throws std::runtime_error at the first call if the library or any
// function is missing, and again at every later call.
const Libzip& Zip() {
  static const Libzip zip = Load();
  return zip;
}

}  // namespace
}  // namespace morvane

using morvane::Zip;

extern "C" {

int zip_close(zip_t* archive) { return Zip().close(archive); }
int zip_compression_method_supported(zip_int32_t method, int compress) {
  return Zip().compression_method_supported(method, compress);
}
void zip_discard(zip_t* archive) { Zip().discard(archive); }
int zip_error_code_zip(const zip_error_t* error) { return Zip().error_code_zip(error); }
void zip_error_fini(zip_error_t* error) { Zip().error_fini(error); }
void zip_error_init(zip_error_t* error) { Zip().error_init(error); }
void zip_error_init_with_code(zip_error_t* error, int code) {
  Zip().error_init_with_code(error, code);
}
void zip_error_set(zip_error_t* error, int zip_code, int system_code) {
  Zip().error_set(error, zip_code, system_code);
}
const char* zip_error_strerror(zip_error_t* error) { return Zip().error_strerror(error); }
zip_int64_t zip_error_to_data(const zip_error_t* error, void* data, zip_uint64_t length) {
  return Zip().error_to_data(error, data, length);
}
int zip_fclose(zip_file_t* file) { return Zip().fclose(file); }
zip_error_t* zip_file_get_error(zip_file_t* file) { return Zip().file_get_error(file); }
int zip_file_replace(zip_t* archive, zip_uint64_t index, zip_source_t* source, zip_flags_t flags) {
  return Zip().file_replace(archive, index, source, flags);
}
int zip_file_set_mtime(zip_t* archive, zip_uint64_t index, time_t mtime, zip_flags_t flags) {
  return Zip().file_set_mtime(archive, index, mtime, flags);
}
zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  return Zip().fopen_index(archive, index, flags);
}
zip_int64_t zip_fread(zip_file_t* file, void* data, zip_uint64_t length) {
  return Zip().fread(file, data, length);
}
zip_error_t* zip_get_error(zip_t* archive) { return Zip().get_error(archive); }
zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
  return Zip().get_num_entries(archive, flags);
}
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
  return Zip().open_from_source(source, flags, error);
}
int zip_register_cancel_callback_with_state(zip_t* archive, zip_cancel_callback callback,
                                            void (*free_state)(void*), void* state) {
  return Zip().register_cancel_callback_with_state(archive, callback, free_state, state);
}
int zip_set_file_compression(zip_t* archive, zip_uint64_t index, zip_int32_t method,
                             zip_uint32_t flags) {
  return Zip().set_file_compression(archive, index, method, flags);
}
void zip_source_free(zip_source_t* source) { Zip().source_free(source); }
zip_source_t* zip_source_function_create(zip_source_callback callback, void* state,
                                         zip_error_t* error) {
  return Zip().source_function_create(callback, state, error);
}
zip_int64_t zip_source_seek_compute_offset(zip_uint64_t offset, zip_uint64_t length, void* data,
                                           zip_uint64_t data_length, zip_error_t* error) {
  return Zip().source_seek_compute_offset(offset, length, data, data_length, error);
}
int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
  return Zip().stat_index(archive, index, flags, stat);
}
void zip_stat_init(zip_stat_t* stat) { Zip().stat_init(stat); }
int zip_unchange(zip_t* archive, zip_uint64_t index) { return Zip().unchange(archive, index); }

// Its arguments cannot be passed on; it is a plain bit mask, as libzip
// defines it, up to the first negative command.
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...) {
  zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(first);
  std::va_list commands;
  va_start(commands, first);
  for (int command; (command = va_arg(commands, int)) >= 0;) {
    bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
  }
  va_end(commands);
  return bitmap;
}

}  // extern "C"
