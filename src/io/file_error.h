#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace morvane {

// What a file was read as, for the words of a message that calls it damaged.
enum class FileFormat {
  kWad,      // "The WAD file "x" is damaged: ..."
  kArchive,  // "The archive "x" is damaged: ..."
  // None: the file is not of the format it was to be read as, and the
  // reason says so ("The file "x" is not a WAD file").
  kNone,
};

// The one error of the core, whatever the file. It always names the file and
// the reason; the message is ready to show a user as it stands.
class FileError : public std::runtime_error {
 public:
  enum class Kind {
    kOpen,         // the file could not be opened for the command
    kDamaged,      // the file's own structure does not fit it (Damaged() makes these)
    kRead,         // a read failed or came up short
    kWrite,        // a write failed or came up short
    kCopy,         // a copy of the file could not be made
    kExists,       // a new file would take the name of one that exists
    kInterrupted,  // the user stopped the command
    // Memory ran out while the file was read; the reason, if any, says
    // what of it was being read ("the patch DECORATE").
    kOutOfMemory,
  };

  // Any kind but kDamaged. `bytes_written`: for a failed write, how many of
  // its leading bytes reached the file before it failed.
  FileError(Kind kind, std::string path, std::string reason, std::size_t bytes_written = 0);

  // A file whose structure, as `format` lays it out, does not fit it. With
  // kNone, `reason` is what the file is not ("is not a WAD file"). `entry`
  // names the part of the file that is damaged (an archive's entry), or is
  // empty where the file as a whole is.
  static FileError Damaged(FileFormat format, std::string path, std::string reason,
                           std::string entry = {});

  // The same error, naming `path` instead: what is wrong with a copy's bytes
  // is wrong with the original's. The entry stays.
  FileError Naming(std::string path) const;

  Kind kind() const { return kind_; }
  FileFormat format() const { return format_; }  // of a kDamaged error
  const std::string& path() const { return path_; }
  // The reason alone, without the entry.
  const std::string& reason() const { return reason_; }
  // The entry the error is about; empty for the file as a whole.
  const std::string& entry() const { return entry_; }
  // The reason as the message gives it: `entry "NAME": REASON` where the
  // error is about an entry, else the reason.
  std::string EntryAndReason() const;
  std::size_t bytes_written() const { return bytes_written_; }

 private:
  FileError(Kind kind, FileFormat format, std::string path, std::string reason, std::string entry,
            std::size_t bytes_written);

  Kind kind_;
  FileFormat format_;
  std::string path_;
  std::string reason_;
  std::string entry_;
  std::size_t bytes_written_;
};

// The words for a file that cannot be opened for writing, the same on every
// system.
inline constexpr const char* kReadOnlyFile = "The file is read-only";
inline constexpr const char* kFolderNotFile = "It is a folder, not a file";

// `text` in double quotes, as messages name files.
std::string Quoted(const std::string& text);

// Removes trailing blanks, line breaks and full stops, as the system's own
// error texts end in them and the message adds its own punctuation.
std::string TrimReason(std::string reason);

}  // namespace morvane
