#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace morvane {

// A TEXTMAP that does not parse. The message reads "line L, column C: REASON";
// lines and columns count from 1, columns in bytes.
class UdmfError : public std::runtime_error {
 public:
  UdmfError(std::size_t line, std::size_t column, std::string reason);

  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  const std::string& reason() const { return reason_; }

 private:
  std::size_t line_;
  std::size_t column_;
  std::string reason_;
};

}  // namespace morvane
