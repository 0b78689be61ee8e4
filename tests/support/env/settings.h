#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/interfaces/env.h"
#include "internal/services/env/env.h"

namespace testenv {

// A test's settings as the KEY=VALUE lines of a configuration file, read by
// the blog's own reader: a setting means in a test what it means in a file,
// and a new setting needs nothing here.
class Settings {
 public:
  // Sets `key`, replacing an earlier value. A value a file line cannot carry
  // (a line feed, or an "=", which ends the value) is a fault of the test.
  Settings& Set(std::string_view key, std::string_view value) {
    if (value.find_first_of("\n=") != std::string_view::npos) {
      throw std::invalid_argument("a configuration line cannot carry the value of " + std::string(key));
    }
    for (auto& [name, text] : lines_) {
      if (name == key) {
        text = value;
        return *this;
      }
    }
    lines_.emplace_back(key, value);
    return *this;
  }

  std::string Text() const {
    std::string text;
    for (const auto& [name, value] : lines_) text.append(name).append("=").append(value).append("\n");
    return text;
  }

  std::unique_ptr<interfaces::IEnv> Read() const { return env::Parse(Text()); }

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

}  // namespace testenv
