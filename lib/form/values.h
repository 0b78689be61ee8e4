#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace form {

// One posted key and its value, both decoded.
struct Value {
  std::string key;
  std::string value;
};

// The values of a body or query string, in the order they were sent.
using Values = std::vector<Value>;

// One uploaded file of a multipart body. Everything but `key` and `content`
// is what the client said about the file, unchecked.
struct File {
  std::string key;           // the part's name
  std::string filename;      // as sent (filename*, percent-decoded, before filename); may be empty
  std::string content_type;  // the part's Content-Type as sent; empty when it had none
  std::string content;
};

// A posted body: its values and its files, each in the order they were sent.
struct Parts {
  Values values;
  std::vector<File> files;
};

// The first value of exactly `key` (letter case included), if any.
std::optional<std::string_view> First(const Values& values, std::string_view key);

}  // namespace form
