#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace helpers::html::detail {

enum class FaultKind {
  kNotClosed,    // an element (or a comment) whose end never comes
  kStrayEndTag,  // an end tag that closes nothing of the text
  kCutOff,       // a tag the text ends inside of
};

struct Fault {
  FaultKind kind = FaultKind::kNotClosed;
  std::string name;         // lowered; "!--" for a comment
  std::size_t offset = 0;   // of the '<' that opened it
};

struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// What a browser's tree builder makes of a text that stands alone in a
// <div>, as far as balance goes.
struct BalanceWalk {
  std::vector<Fault> faults;     // in text order
  std::vector<Range> dropped;    // what the closed text leaves out, in text order
  std::string closing;           // what the closed text appends
  bool stuck = false;            // something would not close: a fault of the model
};

BalanceWalk WalkBalance(std::string_view html);

}  // namespace helpers::html::detail
