#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace morvane {

// The one error of the core. It always names the file and the reason; the
// message is ready to show a user as it stands.
class WadError : public std::runtime_error {
 public:
  enum class Kind {
    kOpen,         // the file could not be opened for the command
    kDamaged,      // the header or directory does not fit the file
    kRead,         // a read failed or came up short
    kWrite,        // a write failed or came up short
    kCopy,         // a copy of the file could not be made
    kExists,       // a new file would take the name of one that exists
    kInterrupted,  // the user stopped the command
  };

  // `bytes_written`: for a failed write, how many of its leading bytes
  // reached the file before it failed.
  WadError(Kind kind, std::string path, std::string reason, std::size_t bytes_written = 0);

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }
  std::size_t bytes_written() const { return bytes_written_; }

 private:
  Kind kind_;
  std::string path_;
  std::string reason_;
  std::size_t bytes_written_;
};

// Removes trailing blanks, line breaks and full stops, as the system's own
// error texts end in them and the message adds its own punctuation.
std::string TrimReason(std::string reason);

}  // namespace morvane
