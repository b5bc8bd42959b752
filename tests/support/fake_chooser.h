#pragma once

#include <optional>
#include <string>

#include "ui/logic/button_command.h"

namespace morvane::testing {

// Stands in for the open dialog: answers with `answer` and counts the asks.
class FakeChooser : public FileChooser {
 public:
  FakeChooser() = default;
  explicit FakeChooser(std::optional<std::string> answer) : answer(std::move(answer)) {}
  std::optional<std::string> ChooseWadFile() override {
    ++asked;
    return answer;
  }
  std::optional<std::string> answer;
  int asked = 0;
};

}  // namespace morvane::testing
