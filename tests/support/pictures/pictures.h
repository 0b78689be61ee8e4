#pragma once

// The small pictures of tests/support/pictures, made by real encoders (see
// make-fixtures there).

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testpictures {

// The bytes of the fixture `name` ("wide.png"); throws, failing the test,
// when it is missing.
inline std::string Read(std::string_view name) {
  const std::string path = std::string(TEST_PICTURES_DIR) + "/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no fixture picture " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace testpictures
