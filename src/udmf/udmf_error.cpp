#include "udmf/udmf_error.h"

#include <utility>

namespace morvane {

UdmfError::UdmfError(std::size_t line, std::size_t column, std::string reason)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": " + reason),
      line_(line),
      column_(column),
      reason_(std::move(reason)) {}

}  // namespace morvane
