#include "lib/view/parser.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "lib/view/lexer.h"

namespace view {
namespace {

struct BuiltinInfo {
  std::string_view name;
  Builtin id;
  std::uint32_t min_args;
  std::uint32_t max_args;
};

constexpr BuiltinInfo kBuiltins[] = {
    {"len", Builtin::Len, 1, 1},
    {"index", Builtin::Index, 2, kMaxArgs},
    {"eq", Builtin::Eq, 2, 2},
    {"not", Builtin::Not, 1, 1},
};

constexpr std::string_view kKeywords[] = {"if", "else", "end", "range", "template"};

std::uint32_t Lines(std::string_view s) { return static_cast<std::uint32_t>(std::count(s.begin(), s.end(), '\n')); }

enum class StopKind { Eof, Else, ElseIf, End };
struct Stop {
  StopKind kind = StopKind::Eof;
  const Item* item = nullptr;
};

class Parser {
 public:
  Parser(Program& p, std::string_view file, const Syntax& syntax) : p_(p), file_(file), syntax_(syntax) {}

  errors::Result<> Run() {
    Lexed lexed = Lex(p_.source, syntax_.left, syntax_.right);
    if (!lexed.errors.empty()) return Error(lexed.errors.front().line, lexed.errors.front().message);
    items_ = std::move(lexed.items);

    HtmlContext c;
    Stop stop;
    if (!Block(c, stop)) return errors::Fail(*error_);
    if (stop.kind != StopKind::Eof) {
      return Error(stop.item->line, stop.kind == StopKind::End ? "unexpected {{ end }}" : "unexpected {{ else }}");
    }
    if (c.state != HtmlState::Text) {
      return Error(last_line_, "the template ends in " + Describe(c) + ", not in element text");
    }
    return {};
  }

 private:
  errors::Error MakeError(std::uint32_t line, std::string_view message) const {
    return errors::New("template: " + std::string(file_) + ":" + std::to_string(line) + ": " + std::string(message));
  }
  std::unexpected<errors::Error> Error(std::uint32_t line, std::string_view message) const {
    return errors::Fail(MakeError(line, message));
  }
  bool Fail(std::uint32_t line, std::string_view message) {
    if (!error_) error_ = MakeError(line, message);
    return false;
  }

  std::uint32_t Emit(Instr in) {
    p_.code.push_back(std::move(in));
    return static_cast<std::uint32_t>(p_.code.size() - 1);
  }
  std::uint32_t Here() const { return static_cast<std::uint32_t>(p_.code.size()); }

  std::string_view Keep(std::string s) { return p_.strings.emplace_back(std::move(s)); }

  // Parses items until the end of the text or an {{ else }} / {{ end }},
  // moving `c` along.
  bool Block(HtmlContext& c, Stop& stop) {
    while (next_ < items_.size()) {
      const Item& it = items_[next_++];
      last_line_ = it.line + Lines(it.text);
      if (!it.action) {
        if (auto err = Advance(c, it.text)) {
          return Fail(it.line + Lines(it.text.substr(0, err->offset)), err->message);
        }
        Instr in;
        in.op = Op::Text;
        in.line = it.line;
        in.text = it.text;
        Emit(in);
        continue;
      }
      const std::vector<Token>& t = it.tokens;
      if (t[0].kind == TokenKind::Ident) {
        std::string_view word = t[0].text;
        if (word == "if") {
          if (!If(c, it)) return false;
          continue;
        }
        if (word == "range") {
          if (!Range(c, it)) return false;
          continue;
        }
        if (word == "else") {
          stop.item = &it;
          if (t.size() == 1) {
            stop.kind = StopKind::Else;
            return true;
          }
          if (t[1].kind == TokenKind::Ident && t[1].text == "if") {
            stop.kind = StopKind::ElseIf;
            return true;
          }
          return Fail(it.line, "unexpected words after {{ else }}");
        }
        if (word == "end") {
          if (t.size() != 1) return Fail(it.line, "unexpected words after {{ end }}");
          stop.kind = StopKind::End;
          stop.item = &it;
          return true;
        }
        if (word == "template") {
          if (!Include(c, it)) return false;
          continue;
        }
        if (word == syntax_.layout_func && t.size() == 1 && !FindFunc(word)) {
          if (!NeedText(c, it, "{{ " + std::string(word) + " }}")) return false;
          Instr in;
          in.op = Op::Embed;
          in.line = it.line;
          Emit(in);
          continue;
        }
      }
      if (!Print(c, it)) return false;
    }
    stop.kind = StopKind::Eof;
    stop.item = nullptr;
    return true;
  }

  bool NeedText(const HtmlContext& c, const Item& it, std::string_view what) {
    if (c.state == HtmlState::Text) return true;
    return Fail(it.line, std::string(what) + " is only allowed in element text, not in " + Describe(c));
  }

  bool Print(HtmlContext& c, const Item& it) {
    auto expr = WholeCommand(it, 0);
    if (!expr) return false;
    std::string why;
    auto plan = PlanPrint(c, why);
    if (!plan) return Fail(it.line, why);
    Instr in;
    in.op = Op::Print;
    in.line = it.line;
    in.expr = *expr;
    in.escaper = plan->escaper;
    in.in_attr = plan->in_attr;
    if (!plan->prefix.empty()) in.text = Keep(std::string(plan->prefix));
    Emit(in);
    AfterPrint(c);
    return true;
  }

  bool If(HtmlContext& c, const Item& it) {
    auto cond = WholeCommand(it, 1);
    if (!cond) return false;
    const HtmlContext start = c;
    std::vector<HtmlContext> ends;
    std::vector<std::uint32_t> to_end;
    std::uint32_t jump = Emit(Instr{.op = Op::JumpIfNot, .line = it.line, .expr = *cond});
    Stop stop;
    HtmlContext branch = start;
    if (!Block(branch, stop)) return false;
    ends.push_back(branch);
    bool had_else = false;
    while (stop.kind == StopKind::Else || stop.kind == StopKind::ElseIf) {
      if (had_else) return Fail(stop.item->line, "{{ else }} after the last branch of {{ if }}");
      to_end.push_back(Emit(Instr{.op = Op::Jump, .line = stop.item->line}));
      p_.code[jump].target = Here();
      if (stop.kind == StopKind::ElseIf) {
        auto next = WholeCommand(*stop.item, 2);
        if (!next) return false;
        jump = Emit(Instr{.op = Op::JumpIfNot, .line = stop.item->line, .expr = *next});
      } else {
        jump = kNone;
        had_else = true;
      }
      branch = start;
      if (!Block(branch, stop)) return false;
      ends.push_back(branch);
    }
    if (stop.kind != StopKind::End) return Fail(it.line, "{{ if }} without {{ end }}");
    if (jump != kNone) {
      p_.code[jump].target = Here();
      ends.push_back(start);
    }
    HtmlContext joined = ends.front();
    for (const HtmlContext& e : ends) {
      auto j = Join(joined, e);
      if (!j) {
        return Fail(it.line, "the branches of {{ if }} end in different contexts: " + Describe(joined) + " and " +
                                 Describe(e));
      }
      joined = std::move(*j);
    }
    for (std::uint32_t j : to_end) p_.code[j].target = Here();
    c = std::move(joined);
    return true;
  }

  bool Range(HtmlContext& c, const Item& it) {
    const std::vector<Token>& t = it.tokens;
    std::size_t first = 1;
    std::vector<std::string_view> names;
    // range $v := X   |   range $i, $v := X
    if (t.size() > 3 && t[1].kind == TokenKind::Var && t[2].kind == TokenKind::Declare) {
      names = {t[1].text};
      first = 3;
    } else if (t.size() > 5 && t[1].kind == TokenKind::Var && t[2].kind == TokenKind::Comma &&
               t[3].kind == TokenKind::Var && t[4].kind == TokenKind::Declare) {
      names = {t[1].text, t[3].text};
      first = 5;
    }
    for (std::string_view n : names) {
      if (n.empty()) return Fail(it.line, "$ cannot be declared");
    }
    auto list = WholeCommand(it, first);
    if (!list) return false;
    if (scope_.size() + names.size() > kMaxSlots) return Fail(it.line, "too many variables");
    if (loops_ == kMaxLoopDepth) return Fail(it.line, "{{ range }} nested too deep");

    Instr begin{.op = Op::RangeBegin, .line = it.line, .expr = *list};
    if (names.size() == 2) {
      begin.slot_index = Declare(names[0]);
      begin.slot_value = Declare(names[1]);
    } else if (names.size() == 1) {
      begin.slot_value = Declare(names[0]);
    }
    std::uint32_t at = Emit(begin);
    ++loops_;
    const HtmlContext start = c;
    HtmlContext body = start;
    const std::size_t body_first = next_;
    Stop stop;
    if (!Block(body, stop)) return false;
    --loops_;
    scope_.resize(scope_.size() - names.size());
    auto j = Join(start, body);
    // A body that ends inside an attribute name may still repeat soundly when
    // its first text ends that name on every pass after the first.
    if (!j || (*j != start && !(j->state == HtmlState::AttrNameOpen && ReadsAlike(start, body, body_first)))) {
      return Fail(it.line, "the body of {{ range }} ends in " + Describe(body) + ", not in the " + Describe(start) +
                               " where it starts");
    }
    Emit(Instr{.op = Op::RangeNext, .line = it.line, .target = at});
    p_.code[at].target = Here();
    HtmlContext after = *j;
    if (stop.kind == StopKind::ElseIf) return Fail(stop.item->line, "{{ else if }} inside {{ range }}");
    if (stop.kind == StopKind::Else) {
      HtmlContext other = start;
      if (!Block(other, stop)) return false;
      auto k = Join(after, other);
      if (!k) {
        return Fail(it.line, "the branches of {{ range }} end in different contexts: " + Describe(after) + " and " +
                                 Describe(other));
      }
      after = std::move(*k);
    }
    if (stop.kind != StopKind::End) return Fail(it.line, "{{ range }} without {{ end }}");
    p_.code[at].end = Here();
    c = std::move(after);
    return true;
  }

  // Whether the text item at `at` brings contexts `a` and `b` to the same
  // context, so that everything after it reads alike from both.
  bool ReadsAlike(HtmlContext a, HtmlContext b, std::size_t at) const {
    if (at >= items_.size() || items_[at].action) return false;
    if (Advance(a, items_[at].text) || Advance(b, items_[at].text)) return false;
    return a == b;
  }

  bool Include(HtmlContext& c, const Item& it) {
    const std::vector<Token>& t = it.tokens;
    if (t.size() < 2 || t[1].kind != TokenKind::String) {
      return Fail(it.line, "{{ template }} needs a quoted template name");
    }
    if (!NeedText(c, it, "{{ template }}")) return false;
    Instr in{.op = Op::Include, .line = it.line};
    in.text = Keep(t[1].value);
    if (t.size() > 2) {
      auto arg = WholeCommand(it, 2);
      if (!arg) return false;
      in.expr = *arg;
    }
    Emit(in);
    return true;
  }

  std::uint16_t Declare(std::string_view name) {
    auto slot = static_cast<std::uint16_t>(scope_.size());
    scope_.emplace_back(name, slot);
    return slot;
  }

  std::optional<std::uint32_t> FindFunc(std::string_view name) const {
    for (std::size_t i = 0; i < syntax_.funcs.size(); ++i) {
      if (syntax_.funcs[i] == name) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  }

  // ---- expressions ----

  std::uint32_t AddExpr(Expr e) {
    p_.exprs.push_back(std::move(e));
    return static_cast<std::uint32_t>(p_.exprs.size() - 1);
  }

  // The tokens of `it` from `from` on, as one command.
  std::optional<std::uint32_t> WholeCommand(const Item& it, std::size_t from) {
    line_ = it.line;
    std::span<const Token> t(it.tokens);
    if (from >= t.size()) {
      Fail(line_, "missing value");
      return std::nullopt;
    }
    std::size_t i = from;
    auto e = Command(t, i);
    if (!e) return std::nullopt;
    if (i != t.size()) {
      Fail(line_, "unexpected " + DescribeToken(t[i]));
      return std::nullopt;
    }
    return e;
  }

  static std::string DescribeToken(const Token& t) {
    switch (t.kind) {
      case TokenKind::RParen:
        return "')'";
      case TokenKind::LParen:
        return "'('";
      case TokenKind::Comma:
        return "','";
      case TokenKind::Declare:
        return "':='";
      case TokenKind::String:
        return "string";
      case TokenKind::Number:
        return "number " + std::string(t.text);
      case TokenKind::Dot:
        return "'.'";
      case TokenKind::Field:
        return "field ." + std::string(t.text);
      // Appended rather than `"$" + std::string(...)`: GCC 12 at -O3 takes a
      // one-character literal put before a string for an overlapping copy
      // (a false -Wrestrict).
      case TokenKind::Var:
        return std::string("$").append(t.text);
      case TokenKind::Ident:
        return std::string("'").append(t.text).append("'");
    }
    return "token";
  }

  enum class Callee { None, User, Builtin };

  Callee FindCallee(const Token& t, std::uint32_t& index) const {
    if (t.kind != TokenKind::Ident) return Callee::None;
    if (auto f = FindFunc(t.text)) {
      index = *f;
      return Callee::User;
    }
    for (std::size_t b = 0; b < std::size(kBuiltins); ++b) {
      if (kBuiltins[b].name == t.text) {
        index = static_cast<std::uint32_t>(b);
        return Callee::Builtin;
      }
    }
    return Callee::None;
  }

  // A function call with arguments up to ')' or the end, or one operand.
  std::optional<std::uint32_t> Command(std::span<const Token> t, std::size_t& i) {
    std::uint32_t index = 0;
    Callee callee = FindCallee(t[i], index);
    if (callee == Callee::None) {
      auto e = Operand(t, i);
      if (!e) return std::nullopt;
      if (i < t.size() && t[i].kind != TokenKind::RParen) {
        Fail(line_, "unexpected " + DescribeToken(t[i]) + ": only a function takes arguments");
        return std::nullopt;
      }
      return e;
    }
    std::string_view name = t[i].text;
    ++i;
    std::vector<std::uint32_t> args;
    while (i < t.size() && t[i].kind != TokenKind::RParen) {
      auto a = Operand(t, i);
      if (!a) return std::nullopt;
      args.push_back(*a);
    }
    return MakeCall(callee, index, name, std::move(args));
  }

  std::optional<std::uint32_t> MakeCall(Callee callee, std::uint32_t index, std::string_view name,
                                        std::vector<std::uint32_t> args) {
    if (args.size() > kMaxArgs) {
      Fail(line_, "too many arguments to " + std::string(name));
      return std::nullopt;
    }
    Expr e;
    e.name = name;
    e.first = static_cast<std::uint32_t>(p_.args.size());
    e.count = static_cast<std::uint32_t>(args.size());
    if (callee == Callee::User) {
      e.kind = ExprKind::Call;
      e.a = index;
    } else {
      const BuiltinInfo& b = kBuiltins[index];
      if (args.size() < b.min_args || args.size() > b.max_args) {
        Fail(line_, "wrong number of arguments to " + std::string(name));
        return std::nullopt;
      }
      e.kind = ExprKind::Builtin;
      e.builtin = b.id;
    }
    p_.args.insert(p_.args.end(), args.begin(), args.end());
    return AddExpr(std::move(e));
  }

  // One term with the field reads written right after it.
  std::optional<std::uint32_t> Operand(std::span<const Token> t, std::size_t& i) {
    auto e = Term(t, i);
    if (!e) return std::nullopt;
    while (i < t.size() && t[i].kind == TokenKind::Field && !t[i].spaced) {
      Expr f;
      f.kind = ExprKind::Field;
      f.a = *e;
      f.name = t[i].text;
      e = AddExpr(std::move(f));
      ++i;
    }
    return e;
  }

  std::optional<std::uint32_t> Term(std::span<const Token> t, std::size_t& i) {
    const Token& tok = t[i++];
    Expr e;
    switch (tok.kind) {
      case TokenKind::Dot:
        e.kind = ExprKind::Dot;
        return AddExpr(std::move(e));
      case TokenKind::Field: {
        std::uint32_t dot = AddExpr(Expr{});
        e.kind = ExprKind::Field;
        e.a = dot;
        e.name = tok.text;
        return AddExpr(std::move(e));
      }
      case TokenKind::Var: {
        e.name = tok.text;
        if (tok.text.empty()) {
          e.kind = ExprKind::Root;
          return AddExpr(std::move(e));
        }
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
          if (it->first == tok.text) {
            e.kind = ExprKind::Var;
            e.a = it->second;
            return AddExpr(std::move(e));
          }
        }
        Fail(line_, "undefined variable $" + std::string(tok.text));
        return std::nullopt;
      }
      case TokenKind::String:
        e.kind = ExprKind::Literal;
        e.literal = Value::Borrow(std::string_view(Keep(tok.value)));
        return AddExpr(std::move(e));
      case TokenKind::Number:
        e.kind = ExprKind::Literal;
        e.literal = Value::Int(tok.number);
        return AddExpr(std::move(e));
      case TokenKind::LParen: {
        if (i >= t.size()) break;
        auto inner = Command(t, i);
        if (!inner) return std::nullopt;
        if (i >= t.size() || t[i].kind != TokenKind::RParen) {
          Fail(line_, "unclosed '('");
          return std::nullopt;
        }
        ++i;
        return inner;
      }
      case TokenKind::Ident: {
        if (tok.text == "true" || tok.text == "false") {
          e.kind = ExprKind::Literal;
          e.literal = Value::Bool(tok.text == "true");
          return AddExpr(std::move(e));
        }
        if (tok.text == "nil") {
          e.kind = ExprKind::Literal;
          return AddExpr(std::move(e));
        }
        std::uint32_t index = 0;
        // A function named as an argument is called without arguments.
        if (Callee callee = FindCallee(tok, index); callee != Callee::None) return MakeCall(callee, index, tok.text, {});
        for (std::string_view k : kKeywords) {
          if (tok.text == k) {
            Fail(line_, "unexpected {{ " + std::string(k) + " }} inside an expression");
            return std::nullopt;
          }
        }
        if (tok.text == syntax_.layout_func) {
          Fail(line_, std::string(tok.text) + " stands alone: {{ " + std::string(tok.text) + " }}");
          return std::nullopt;
        }
        Fail(line_, "function " + std::string(tok.text) + " is not defined");
        return std::nullopt;
      }
      default:
        break;
    }
    Fail(line_, "unexpected " + DescribeToken(tok));
    return std::nullopt;
  }

  Program& p_;
  std::string_view file_;
  const Syntax& syntax_;
  std::vector<Item> items_;
  std::size_t next_ = 0;
  std::vector<std::pair<std::string_view, std::uint16_t>> scope_;
  std::size_t loops_ = 0;
  std::uint32_t line_ = 0;
  std::uint32_t last_line_ = 1;
  std::optional<errors::Error> error_;
};

}  // namespace

errors::Result<std::unique_ptr<Program>> Parse(std::string name, std::string_view file, std::string source,
                                               const Syntax& syntax) {
  auto p = std::make_unique<Program>();
  p->name = std::move(name);
  p->source = std::move(source);
  Parser parser(*p, file, syntax);
  if (auto r = parser.Run(); !r) return errors::Fail(r.error());
  return p;
}

}  // namespace view
