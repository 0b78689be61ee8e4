#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The part of HTTP structured fields (RFC 8941) that signatures and digests
// use: dictionaries whose members are items or inner lists, with parameters.
namespace httpsig {

struct Item {
  enum Kind { kInteger, kString, kToken, kBytes, kBoolean };
  Kind kind = kBoolean;
  std::string text;  // a string's or token's text, a byte sequence's decoded bytes
  int64_t integer = 0;
  bool boolean = true;
};

using Parameters = std::vector<std::pair<std::string, Item>>;

struct DictionaryMember {
  std::string name;
  Item value;                     // when not an inner list
  bool is_list = false;
  std::vector<Item> list;         // an inner list's items (their own parameters are not kept)
  bool list_items_have_parameters = false;
  Parameters parameters;
  // The member's value as it was written, from its first byte up to its end:
  // what a signature's "@signature-params" line repeats.
  std::string written;
};

using Dictionary = std::vector<DictionaryMember>;

// The members of a dictionary field, in order; none when it does not parse.
std::optional<Dictionary> ParseDictionary(std::string_view field);

// An sf-string: the text in double quotes, '"' and '\' escaped.
std::string QuotedString(std::string_view text);

}  // namespace httpsig
