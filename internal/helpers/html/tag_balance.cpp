#include "internal/helpers/html/tag_balance.h"

#include "internal/helpers/html/detail/balance_walk.h"

namespace helpers {
namespace {

using html::detail::BalanceWalk;
using html::detail::FaultKind;

UnclosedTag::Kind KindOf(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNotClosed:
      return UnclosedTag::Kind::kNotClosed;
    case FaultKind::kStrayEndTag:
      return UnclosedTag::Kind::kStrayEndTag;
    case FaultKind::kCutOff:
      return UnclosedTag::Kind::kCutOff;
  }
  return UnclosedTag::Kind::kNotClosed;
}

// Counts lines as the author's editor shows them: "\r\n", "\n" and a lone
// "\r" each end one.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  // Offsets must come in increasing order.
  int LineAt(std::size_t offset) {
    for (; pos_ < offset && pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) ++line_;
    }
    return line_;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

std::string Message(const UnclosedTag& tag) {
  const std::string line = ", строка " + std::to_string(tag.line);
  switch (tag.kind) {
    case UnclosedTag::Kind::kNotClosed:
      if (tag.name == "!--") return "Не закрыт комментарий <!--" + line;
      if (tag.name == "![CDATA[") return "Не закрыт раздел <![CDATA[" + line;
      return "Не закрыт тег <" + tag.name + ">" + line;
    case UnclosedTag::Kind::kStrayEndTag:
      return "Лишний закрывающий тег </" + tag.name + ">" + line;
    case UnclosedTag::Kind::kCutOff:
      return "Не закончен тег <" + tag.name + line;
  }
  return {};
}

}  // namespace

std::vector<UnclosedTag> UnclosedTags(std::string_view html) {
  const BalanceWalk walk = html::detail::WalkBalance(html);
  std::vector<UnclosedTag> tags;
  tags.reserve(walk.faults.size());
  LineCounter lines(html);
  for (const auto& fault : walk.faults) tags.push_back({fault.name, lines.LineAt(fault.offset), KindOf(fault.kind)});
  return tags;
}

std::string CloseOpenTags(std::string_view html) {
  const BalanceWalk walk = html::detail::WalkBalance(html);
  std::string closed;
  closed.reserve(html.size() + walk.closing.size());
  std::size_t copied = 0;
  for (const auto& range : walk.dropped) {
    closed.append(html.substr(copied, range.begin - copied));
    copied = range.end;
  }
  closed.append(html.substr(copied));
  closed += walk.closing;
  return closed;
}

std::vector<std::string> TagBalanceMessages(std::string_view html) {
  std::vector<std::string> messages;
  for (const UnclosedTag& tag : UnclosedTags(html)) messages.push_back(Message(tag));
  return messages;
}

}  // namespace helpers
