#pragma once

#include <string>

namespace morvane {

// The text the error display shows for an error's message: the message with
// a full stop appended when its last character sorts after ".".
inline std::string ErrorDisplayText(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message.push_back('.');
  return message;
}

}  // namespace morvane
