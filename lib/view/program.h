#pragma once

// A parsed template: a flat list of instructions over a table of
// expressions, ready to run many times from many threads.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/view/html_context.h"
#include "lib/view/value.h"

namespace view {

enum class Builtin : std::uint8_t { Len, Index, Eq, Not };

enum class ExprKind : std::uint8_t {
  Dot,      // the current value
  Root,     // $: the data the template was run with
  Var,      // $name: a range variable, `a` = its slot
  Field,    // `a`.name
  Literal,  // a constant
  Call,     // user function `a` with args[first, first + count)
  Builtin,  // built-in `builtin` with the same argument layout
};

struct Expr {
  ExprKind kind = ExprKind::Dot;
  Builtin builtin = Builtin::Len;
  std::uint32_t a = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::string_view name;  // field, variable or function name
  Value literal;
};

enum class Op : std::uint8_t {
  Text,        // append `text`
  Print,       // print `expr` with `plan`
  JumpIfNot,   // unless `expr` is true, go to `target`
  Jump,        // go to `target`
  RangeBegin,  // start looping over `expr`: empty goes to `target` (else
               // branch or end), else binds `slot_index`/`slot_value`, dot
  RangeNext,   // next element of the loop begun at `target`; when done, go
               // to that RangeBegin's `end`
  Include,     // run the template named `text` with `expr` (none: absent)
  Embed,       // run the page of this render
};

inline constexpr std::uint32_t kNone = UINT32_MAX;

struct Instr {
  Op op = Op::Text;
  Escaper escaper = Escaper::HtmlText;
  bool in_attr = false;
  std::uint16_t slot_index = UINT16_MAX;
  std::uint16_t slot_value = UINT16_MAX;
  std::uint32_t line = 0;
  std::uint32_t expr = kNone;
  std::uint32_t target = 0;
  std::uint32_t end = 0;
  std::string_view text{};  // Text: the chunk; Print: URL prefix; Include: name
};

// Limits that let a run keep its state on the stack.
inline constexpr std::size_t kMaxSlots = 16;      // range variables alive at once
inline constexpr std::size_t kMaxLoopDepth = 8;   // nested ranges
inline constexpr std::size_t kMaxArgs = 8;        // arguments of one call
inline constexpr int kMaxNesting = 32;            // template/embed depth of a run

struct Program {
  std::string name;    // template name
  std::string source;  // the file's text; Text instructions view into it
  std::deque<std::string> strings;  // decoded literals and URL prefixes (stable addresses)
  std::vector<Instr> code;
  std::vector<Expr> exprs;
  std::vector<std::uint32_t> args;
};

// The loaded templates by name, looked up with a string_view.
struct ProgramNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using ProgramSet = std::unordered_map<std::string, std::unique_ptr<Program>, ProgramNameHash, std::equal_to<>>;

}  // namespace view
