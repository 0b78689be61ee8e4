#pragma once

// Splits a template's text into static text and actions, and each action
// into tokens. Whitespace trimming ("{{- " and " -}}") and comments are
// dealt with here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace view {

enum class TokenKind : std::uint8_t {
  Ident,    // if, range, len, a function name, true, false
  Field,    // .Name
  Dot,      // .
  Var,      // $name, or $ alone (empty text)
  String,   // "..." or `...`, decoded into `value`
  Number,   // a decimal integer
  LParen,
  RParen,
  Comma,
  Declare,  // :=
};

struct Token {
  TokenKind kind;
  std::string_view text;  // Ident, Field and Var: the name
  std::string value;      // String
  std::int64_t number = 0;
  bool spaced = false;    // whitespace right before the token
};

struct Item {
  bool action = false;
  std::uint32_t line = 0;  // where the item starts
  std::string_view text;   // static text
  std::vector<Token> tokens;
};

struct LexError {
  std::uint32_t line;
  std::string message;
};

struct Lexed {
  std::vector<Item> items;
  std::vector<LexError> errors;  // the first one stops lexing
};

// Views in the result point into `source`.
Lexed Lex(std::string_view source, std::string_view left, std::string_view right);

}  // namespace view
