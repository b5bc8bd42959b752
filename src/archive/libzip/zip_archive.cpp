#include "archive/libzip/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_directory.h"
#include "io/byte_block.h"
#include "io/file_copy.h"
#include "io/file_error.h"

namespace morvane {
namespace {

// libzip asks for its own block sizes; a larger ask is served in parts.
constexpr zip_uint64_t kLargestRead = 1 << 30;

// A libzip source over our files: reads come from `in`; while an archive is
// written, writes go into `out`. libzip is C, so nothing may be thrown
// through it: a callback's exception waits here until libzip has returned.
class FileSource {
 public:
  FileSource(RandomAccessFile& in, bool writable) : in_(in), writable_(writable) {
    zip_error_init(&error_);
  }
  ~FileSource() { zip_error_fini(&error_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // A new libzip source that calls back into this one; this must outlive it.
  zip_source_t* Create() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&FileSource::Callback, this, &error);
    zip_error_fini(&error);
    if (source == nullptr) throw std::bad_alloc();
    return source;
  }

  void SetOut(RandomAccessFile* out) {
    out_ = out;
    began_writing_ = false;
  }
  bool BeganWriting() const { return began_writing_; }

  void Fail(std::exception_ptr failure) {
    if (!failure_) failure_ = std::move(failure);
  }
  void ClearFailure() { failure_ = nullptr; }
  void ThrowFailure() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto& self = *static_cast<FileSource*>(state);
    try {
      return self.Run(data, length, command);
    } catch (...) {
      self.Fail(std::current_exception());
      const bool writing = command == ZIP_SOURCE_WRITE || command == ZIP_SOURCE_COMMIT_WRITE;
      zip_error_set(&self.error_, writing ? ZIP_ER_WRITE : ZIP_ER_READ, 0);
      return -1;
    }
  }

  zip_int64_t Run(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        if (!writable_) return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        return ZIP_SOURCE_SUPPORTS_WRITABLE |
               zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
      case ZIP_SOURCE_OPEN:
        read_at_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const auto count = static_cast<std::size_t>(std::min(length, kLargestRead));
        const std::size_t got = in_.ReadAt(read_at_, {static_cast<std::byte*>(data), count});
        read_at_ += static_cast<std::int64_t>(got);
        return static_cast<zip_int64_t>(got);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE;
        stat->size = static_cast<zip_uint64_t>(in_.Size());
        return sizeof(*stat);
      }
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(read_at_),
                                                              static_cast<zip_uint64_t>(in_.Size()),
                                                              data, length, &error_);
        if (at < 0) return -1;
        read_at_ = at;
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return read_at_;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        return 0;  // this object's owner frees it
      case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0;  // an empty file is no archive
      default:
        break;
    }
    if (writable_ && out_ != nullptr) return RunWrite(data, length, command);
    zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
    return -1;
  }

  zip_int64_t RunWrite(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_BEGIN_WRITE:
        began_writing_ = true;
        write_at_ = written_end_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE: {
        if (length > kLargestRead) {
          zip_error_set(&error_, ZIP_ER_INVAL, 0);
          return -1;
        }
        const auto count = static_cast<std::size_t>(length);
        out_->WriteAt(write_at_, {static_cast<const std::byte*>(data), count});
        write_at_ += static_cast<std::int64_t>(count);
        written_end_ = std::max(written_end_, write_at_);
        return static_cast<zip_int64_t>(count);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at = zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(write_at_), static_cast<zip_uint64_t>(written_end_), data,
            length, &error_);
        if (at < 0) return -1;
        write_at_ = at;
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return write_at_;
      case ZIP_SOURCE_COMMIT_WRITE:
        out_->Flush();
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
        return 0;  // `out` is the caller's to drop
      case ZIP_SOURCE_REMOVE:
        // Only asked for an archive left with no entries, which is never
        // written through libzip: WriteTo copies those.
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  RandomAccessFile& in_;
  RandomAccessFile* out_ = nullptr;
  bool writable_;
  bool began_writing_ = false;
  std::int64_t read_at_ = 0;
  std::int64_t write_at_ = 0;
  std::int64_t written_end_ = 0;
  zip_error_t error_;
  std::exception_ptr failure_;
};

struct ZipDiscard {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ZipClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipPointer = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFilePointer = std::unique_ptr<zip_file_t, ZipClose>;

// "the deflate method", or "method 77" for one without a name.
std::string MethodPhrase(zip_int32_t method) {
  const char* name = nullptr;
  switch (method) {
    case ZIP_CM_STORE:
      name = "store";
      break;
    case ZIP_CM_SHRINK:
      name = "shrink";
      break;
    case ZIP_CM_REDUCE_1:
    case ZIP_CM_REDUCE_2:
    case ZIP_CM_REDUCE_3:
    case ZIP_CM_REDUCE_4:
      name = "reduce";
      break;
    case ZIP_CM_IMPLODE:
      name = "implode";
      break;
    case ZIP_CM_DEFLATE:
      name = "deflate";
      break;
    case ZIP_CM_DEFLATE64:
      name = "deflate64";
      break;
    case ZIP_CM_BZIP2:
      name = "bzip2";
      break;
    case ZIP_CM_LZMA:
      name = "LZMA";
      break;
    case ZIP_CM_XZ:
      name = "xz";
      break;
    case ZIP_CM_PPMD:
      name = "PPMd";
      break;
    case 93:
      name = "zstd";
      break;
    default:
      return "method " + std::to_string(method);
  }
  return std::string("the ") + name + " method";
}

// "1 entry", "2 entries".
std::string EntryCount(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// libzip's error, in words a user can act on.
std::string Reason(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return "it is not a ZIP archive, or its directory is damaged";
    case ZIP_ER_INCONS:
      return "its directory does not match the entries it lists";
    case ZIP_ER_MULTIDISK:
      return "it is one part of an archive split over several files";
    case ZIP_ER_EOF:
      return "it ends before the data its directory points to";
    case ZIP_ER_SEEK:
      return "its directory points outside the file";
    case ZIP_ER_CRC:
      return "its data does not match its checksum (CRC)";
    case ZIP_ER_COMPNOTSUPP:
      return "it is compressed with a method this program cannot handle";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "it is encrypted";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "its compressed data is damaged";
    default: {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      std::string text = zip_error_strerror(&error);
      zip_error_fini(&error);
      return text;
    }
  }
}

class ZipArchive : public Archive {
 public:
  explicit ZipArchive(RandomAccessFile& file) : file_(file), source_(file, true) { Open(); }

  std::span<const ArchiveEntry> Entries() const override { return entries_; }

  void Extract(std::size_t index, RandomAccessFile& out) override {
    CheckReadable(index, "read");
    const ArchiveEntry& entry = entries_[index];
    source_.ClearFailure();
    ZipFilePointer data(zip_fopen_index(zip_.get(), index, ZIP_FL_UNCHANGED));
    if (data == nullptr) ThrowEntryError(index, zip_get_error(zip_.get()));
    std::vector<std::byte> block(kBlockSize);
    std::int64_t total = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(data.get(), block.data(), block.size());
      if (got < 0) ThrowEntryError(index, zip_file_get_error(data.get()));
      if (got == 0) break;
      // A zip bomb stops here, before a byte past its declared size is written.
      if (got > entry.size - total) {
        throw Damaged(index, "it holds more than the " + std::to_string(entry.size) +
                                 " bytes its directory declares");
      }
      out.WriteAt(total, std::span(block).first(static_cast<std::size_t>(got)));
      total += got;
    }
    if (total != entry.size) {
      throw Damaged(index, "it ends after " + std::to_string(total) + " of its " +
                               std::to_string(entry.size) + " bytes");
    }
  }

  void Replace(std::size_t index, RandomAccessFile& data) override {
    const Details& details = CheckReadable(index, "write");
    if (zip_compression_method_supported(details.method, 1) == 0) {
      throw Damaged(index, "it is compressed with " + MethodPhrase(details.method) +
                               ", which this program cannot write");
    }
    auto& data_source = data_sources_.emplace_back(std::make_unique<FileSource>(data, false));
    zip_source_t* source = data_source->Create();
    if (zip_file_replace(zip_.get(), index, source, 0) != 0) {
      zip_source_free(source);
      ThrowEntryError(index, zip_get_error(zip_.get()));
    }
    // libzip would pick deflate and the current time for new data: keep the
    // entry's own. Deflate at zlib's own level, as zip tools write: libzip's
    // default, the best, costs about six times the time for a per cent or
    // two. libzip 1.7 takes a level only with a method other than the
    // entry's, and its "default" method is deflate: that, at level 6. (It
    // would store data that deflate cannot shrink, as zip tools do.)
    const bool deflate = details.method == ZIP_CM_DEFLATE;
    if (zip_set_file_compression(zip_.get(), index, deflate ? ZIP_CM_DEFAULT : details.method,
                                 deflate ? 6 : 0) != 0 ||
        zip_file_set_mtime(zip_.get(), index, details.mtime, 0) != 0) {
      const int code = ZipErrorCode();
      zip_unchange(zip_.get(), index);
      if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
      throw Damaged(index, Reason(code));
    }
    ++replaced_;
    replaced_entries_[index] = true;
  }

  void WriteTo(RandomAccessFile& out, const std::function<bool()>& stop) override {
    CheckOpen();
    if (out.Size() != 0) {
      throw FileError(FileError::Kind::kWrite, out.Path(),
                      "The file for the new archive is not empty");
    }
    if (replaced_ == 0) {
      CopyWhole(out, stop);
      zip_.reset();
      return;
    }
    source_.ClearFailure();
    for (auto& data_source : data_sources_) data_source->ClearFailure();
    stop_ = stop ? &stop : nullptr;
    zip_register_cancel_callback_with_state(zip_.get(), stop_ ? &ZipArchive::Cancel : nullptr,
                                            nullptr, this);
    source_.SetOut(&out);
    const int closed = zip_close(zip_.get());
    const bool began_writing = source_.BeganWriting();
    source_.SetOut(nullptr);
    if (closed == 0) {
      zip_.release();  // zip_close freed it
      // libzip writes nothing where it sees no change.
      if (!began_writing) {
        CopyWhole(out, stop);
      } else {
        CheckWritten(out);
      }
      return;
    }
    zip_register_cancel_callback_with_state(zip_.get(), nullptr, nullptr, nullptr);
    stop_ = nullptr;
    source_.ThrowFailure();
    for (auto& data_source : data_sources_) data_source->ThrowFailure();
    const int code = zip_error_code_zip(zip_get_error(zip_.get()));
    if (code == ZIP_ER_CANCELLED) Interrupted();
    if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
    throw FileError::Damaged(FileFormat::kArchive, file_.Path(), Reason(code));
  }

 private:
  struct Details {
    zip_int32_t method = ZIP_CM_STORE;
    bool encrypted = false;
    std::time_t mtime = 0;
  };

  void Open() {
    if (file_.Size() == 0) {
      throw FileError::Damaged(FileFormat::kArchive, file_.Path(), "the file is empty");
    }
    // The directory engines read, which every entry list below must match.
    directory_ = ReadZipDirectory(file_);
    if (directory_.bytes_after > 0) {
      const std::int64_t after = directory_.bytes_after;
      throw FileError::Damaged(FileFormat::kArchive, file_.Path(),
                               std::to_string(after) + (after == 1 ? " byte" : " bytes") +
                                   " after the end of the archive's directory, which a rebuilt "
                                   "archive would not keep");
    }
    for (std::size_t i = 0; i < directory_.entries.size(); ++i) {
      const std::string& name = directory_.entries[i].name;
      if (name.find('\0') != std::string::npos) {
        throw FileError::Damaged(FileFormat::kArchive, file_.Path(),
                                 "entry " + std::to_string(i + 1) +
                                     " has a NUL byte in its name (\"" + PrintableEntryName(name) +
                                     "\"), which this program's ZIP library would turn into a "
                                     "space");
      }
    }
    zip_.reset(OpenZip(ZIP_CHECKCONS));
    // The checked open compares every local header with the directory first,
    // and only then refuses a name that two entries share: past that, the
    // archive is sound. Opened again unchecked, libzip keeps both entries,
    // which are read and written by their place, never by name. It may then
    // take another directory, which the comparison below refuses.
    if (zip_ == nullptr && open_error_ == ZIP_ER_EXISTS) zip_.reset(OpenZip(0));
    if (zip_ == nullptr) ExplainRefusal();
    ListEntries();
  }

  // The entries as libzip lists them, which must be those of the directory
  // engines read, one for one: libzip looks for a directory its own way, and
  // an archive may hold more than one.
  void ListEntries() {
    const std::vector<ZipDirectoryEntry>& read = directory_.entries;
    const zip_int64_t count = zip_get_num_entries(zip_.get(), 0);
    const std::string ours = "the directory engines read, the one its last end record points to";
    const std::string theirs = "another that this program's ZIP library found";
    if (count < 0 || static_cast<std::uint64_t>(count) != read.size()) {
      throw FileError::Damaged(FileFormat::kArchive, file_.Path(),
                               ours + ", lists " + EntryCount(read.size()) + ", and " + theirs +
                                   " lists " + std::to_string(count));
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
      zip_stat_t stat;
      if (zip_stat_index(zip_.get(), i, ZIP_FL_ENC_RAW, &stat) != 0) {
        throw FileError::Damaged(FileFormat::kArchive, file_.Path(), Reason(ZipErrorCode()));
      }
      const ZipDirectoryEntry& entry = read[i];
      const std::string name = stat.name != nullptr ? stat.name : "";
      const std::string place = "entry " + std::to_string(i + 1);
      if (name != entry.name && entry.unicode_name_field) {
        throw FileError::Damaged(
            FileFormat::kArchive, file_.Path(),
            place + " (\"" + PrintableEntryName(entry.name) + "\") gives another name, \"" +
                PrintableEntryName(name) +
                "\", in an Info-ZIP Unicode path field, which this program's ZIP library would "
                "write in place of the name engines read");
      }
      if (name != entry.name) {
        throw FileError::Damaged(FileFormat::kArchive, file_.Path(),
                                 place + " is \"" + PrintableEntryName(entry.name) + "\" in " +
                                     ours + ", and \"" + PrintableEntryName(name) + "\" in " +
                                     theirs);
      }
      if (stat.size != static_cast<zip_uint64_t>(entry.size) ||
          stat.comp_size != static_cast<zip_uint64_t>(entry.compressed_size) ||
          stat.crc != entry.crc || stat.comp_method != entry.method) {
        throw FileError::Damaged(FileFormat::kArchive, file_.Path(),
                                 place + " (\"" + PrintableEntryName(entry.name) +
                                     "\") is stored otherwise in " + ours + " than in " + theirs);
      }
      ArchiveEntry& listed = entries_.emplace_back();
      listed.name = entry.name;
      listed.is_directory = !listed.name.empty() && listed.name.back() == '/';
      listed.size = entry.size;
      listed.data_offset = entry.local_header;
      details_.push_back({stat.comp_method, stat.encryption_method != ZIP_EM_NONE, stat.mtime});
    }
    replaced_entries_.assign(entries_.size(), false);
  }

  // The rebuilt archive, read back as engines will read it, must list the
  // entries this one does, with the same names byte for byte, and those not
  // replaced stored as they were; else it is refused, and the caller drops it.
  void CheckWritten(RandomAccessFile& out) {
    ZipDirectory written;
    try {
      written = ReadZipDirectory(out);
    } catch (const FileError& error) {
      if (error.kind() != FileError::Kind::kDamaged) throw;
      throw FileError(FileError::Kind::kWrite, file_.Path(),
                      "The rebuilt archive cannot be read back: " + error.EntryAndReason());
    }
    const std::string differs = WrittenEntriesDiffer(directory_, written, replaced_entries_);
    if (!differs.empty()) {
      throw FileError(
          FileError::Kind::kWrite, file_.Path(),
          "The rebuilt archive would not list the entries as the archive does: " + differs);
    }
  }

  zip_t* OpenZip(int flags) {
    source_.ClearFailure();
    zip_source_t* source = source_.Create();
    zip_error_t error;
    zip_error_init(&error);
    zip_t* zip = zip_open_from_source(source, flags, &error);
    open_error_ = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (zip == nullptr) zip_source_free(source);
    return zip;
  }

  // The checked open failed: a read error, the directory, or the local
  // headers, which only the checked open compares with the directory. libzip
  // does not say which entry's local header is at fault.
  [[noreturn]] void ExplainRefusal() {
    source_.ThrowFailure();
    if (open_error_ == ZIP_ER_MEMORY) throw std::bad_alloc();
    const int checked_error = open_error_;
    const ZipPointer plain(OpenZip(0));
    source_.ThrowFailure();
    if (plain != nullptr) {
      throw FileError::Damaged(
          FileFormat::kArchive, file_.Path(),
          "the local header of an entry is missing or damaged, or does not match the "
          "archive's directory");
    }
    throw FileError::Damaged(FileFormat::kArchive, file_.Path(), Reason(checked_error));
  }

  void CheckOpen() const {
    if (zip_ == nullptr) throw std::logic_error("the archive was already written");
  }

  const Details& CheckReadable(std::size_t index, const char* what) {
    CheckOpen();
    if (index >= entries_.size()) throw std::out_of_range("no such archive entry");
    const Details& details = details_[index];
    if (details.encrypted) throw Damaged(index, "it is encrypted");
    if (zip_compression_method_supported(details.method, 0) == 0) {
      throw Damaged(index, "it is compressed with " + MethodPhrase(details.method) +
                               ", which this program cannot " + what);
    }
    return details;
  }

  int ZipErrorCode() { return zip_error_code_zip(zip_get_error(zip_.get())); }

  FileError Damaged(std::size_t index, const std::string& reason) const {
    return FileError::Damaged(FileFormat::kArchive, file_.Path(), reason, entries_[index].name);
  }

  [[noreturn]] void ThrowEntryError(std::size_t index, zip_error_t* error) {
    source_.ThrowFailure();
    const int code = zip_error_code_zip(error);
    if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
    if (code == ZIP_ER_INCONS)
      throw Damaged(index, "its data does not have the size its directory declares");
    throw Damaged(index, Reason(code));
  }

  [[noreturn]] void Interrupted() const {
    throw FileError(FileError::Kind::kInterrupted, file_.Path(),
                    "The new archive was left unfinished");
  }

  void CopyWhole(RandomAccessFile& out, const std::function<bool()>& stop) {
    CopyRange(file_, 0, file_.Size(), out, 0, [&] {
      if (stop && stop()) Interrupted();
    });
    out.Flush();
  }

  static int Cancel(zip_t*, void* state) {
    auto& self = *static_cast<ZipArchive*>(state);
    try {
      return (*self.stop_)() ? 1 : 0;
    } catch (...) {
      self.source_.Fail(std::current_exception());
      return 1;
    }
  }

  RandomAccessFile& file_;
  FileSource source_;
  std::vector<std::unique_ptr<FileSource>> data_sources_;
  ZipDirectory directory_;
  std::vector<ArchiveEntry> entries_;
  std::vector<Details> details_;
  std::vector<bool> replaced_entries_;
  int open_error_ = ZIP_ER_OK;
  int replaced_ = 0;
  const std::function<bool()>* stop_ = nullptr;
  ZipPointer zip_;  // last: freed before the sources it calls
};

}  // namespace

std::unique_ptr<Archive> OpenZipArchive(RandomAccessFile& file) {
  return std::make_unique<ZipArchive>(file);
}

}  // namespace morvane
