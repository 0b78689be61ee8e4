#include "lib/view/exec.h"

#include <array>
#include <charconv>
#include <exception>

#include "lib/view/escape.h"

namespace view {
namespace {

struct Loop {
  Value list;
  std::size_t i = 0;
  std::size_t n = 0;
  Value saved_dot;
};

struct Frame {
  const Program& program;
  Value dot;
  Value root;
  std::uint32_t line = 0;
  std::array<Value, kMaxSlots> slots{};
};

class Runner {
 public:
  Runner(const ProgramSet& set, std::span<const Func> funcs, std::string& out, const Program* page, const Map& data)
      : set_(set), funcs_(funcs), out_(out), page_(page), data_(data) {}

  errors::Result<> Run(const Program& p, Value dot, int depth) {
    if (depth > kMaxNesting) {
      return errors::Fail(errors::New("template: " + p.name + ": templates nested deeper than " +
                                      std::to_string(kMaxNesting) + " levels"));
    }
    Frame f{p, dot, dot};
    std::array<Loop, kMaxLoopDepth> loops;
    std::size_t open = 0;
    const std::vector<Instr>& code = p.code;
    std::size_t pc = 0;
    while (pc < code.size()) {
      const Instr& in = code[pc];
      f.line = in.line;
      switch (in.op) {
        case Op::Text:
          out_.append(in.text);
          ++pc;
          break;
        case Op::Print: {
          auto v = Eval(f, in.expr);
          if (!v) return errors::Fail(v.error());
          if (auto r = Print(f, in, *v); !r) return r;
          ++pc;
          break;
        }
        case Op::JumpIfNot: {
          auto v = Eval(f, in.expr);
          if (!v) return errors::Fail(v.error());
          pc = v->Truth() ? pc + 1 : in.target;
          break;
        }
        case Op::Jump:
          pc = in.target;
          break;
        case Op::RangeBegin: {
          auto v = Eval(f, in.expr);
          if (!v) return errors::Fail(v.error());
          if (v->IsAbsent()) {
            pc = in.target;
            break;
          }
          if (v->kind() != Value::Kind::List) {
            return Located(f, "cannot range over a " + std::string(Value::KindName(v->kind())));
          }
          std::size_t n = static_cast<std::size_t>(*v->Length());
          if (n == 0) {
            pc = in.target;
            break;
          }
          Loop& l = loops[open++];
          l.list = std::move(*v);
          l.i = 0;
          l.n = n;
          l.saved_dot = f.dot;
          Bind(f, in, l);
          ++pc;
          break;
        }
        case Op::RangeNext: {
          Loop& l = loops[open - 1];
          const Instr& begin = code[in.target];
          if (++l.i < l.n) {
            Bind(f, begin, l);
            pc = in.target + 1;
          } else {
            f.dot = std::move(l.saved_dot);
            l.list = Value();
            --open;
            pc = begin.end;
          }
          break;
        }
        case Op::Include: {
          auto it = set_.find(in.text);
          if (it == set_.end()) return Located(f, "no such template \"" + std::string(in.text) + "\"");
          Value arg;
          if (in.expr != kNone) {
            auto v = Eval(f, in.expr);
            if (!v) return errors::Fail(v.error());
            arg = std::move(*v);
          }
          if (auto r = Run(*it->second, std::move(arg), depth + 1); !r) return r;
          ++pc;
          break;
        }
        case Op::Embed:
          if (page_ == nullptr) return Located(f, "embed outside a layout");
          if (auto r = Run(*page_, Value::Borrow(data_), depth + 1); !r) return r;
          ++pc;
          break;
      }
    }
    return {};
  }

 private:
  static std::unexpected<errors::Error> Located(const Frame& f, std::string_view message) {
    return errors::Fail(
        errors::New("template: " + f.program.name + ":" + std::to_string(f.line) + ": " + std::string(message)));
  }

  static void Bind(Frame& f, const Instr& begin, const Loop& l) {
    Value elem = l.list.At(l.i);
    if (begin.slot_index != UINT16_MAX) f.slots[begin.slot_index] = Value::Int(static_cast<std::int64_t>(l.i));
    if (begin.slot_value != UINT16_MAX) f.slots[begin.slot_value] = elem;
    f.dot = std::move(elem);
  }

  errors::Result<Value> Eval(Frame& f, std::uint32_t index) {
    const Expr& e = f.program.exprs[index];
    switch (e.kind) {
      case ExprKind::Dot:
        return f.dot.View();
      case ExprKind::Root:
        return f.root.View();
      case ExprKind::Var:
        return f.slots[e.a].View();
      case ExprKind::Literal:
        return e.literal.View();
      case ExprKind::Field: {
        auto base = Eval(f, e.a);
        if (!base) return base;
        auto v = base->FieldOf(e.name);
        if (!v) return Located(f, v.error().Message());
        return v;
      }
      case ExprKind::Call:
      case ExprKind::Builtin:
        break;
    }
    std::array<Value, kMaxArgs> args;
    for (std::uint32_t i = 0; i < e.count; ++i) {
      auto v = Eval(f, f.program.args[e.first + i]);
      if (!v) return v;
      args[i] = std::move(*v);
    }
    std::span<const Value> a(args.data(), e.count);
    if (e.kind == ExprKind::Builtin) return CallBuiltin(f, e, a);
    try {
      return funcs_[e.a](a);
    } catch (const std::exception& ex) {
      return Located(f, "error calling " + std::string(e.name) + ": " + ex.what());
    } catch (...) {
      return Located(f, "error calling " + std::string(e.name) + ": unknown exception");
    }
  }

  errors::Result<Value> CallBuiltin(const Frame& f, const Expr& e, std::span<const Value> a) {
    switch (e.builtin) {
      case Builtin::Len: {
        auto n = a[0].Length();
        if (!n) return Located(f, n.error().Message());
        return Value::Int(*n);
      }
      case Builtin::Index: {
        Value v = a[0];
        for (std::size_t i = 1; i < a.size(); ++i) {
          auto next = v.Index(a[i]);
          if (!next) return Located(f, next.error().Message());
          v = std::move(*next);
        }
        return v;
      }
      case Builtin::Eq:
        return Value::Bool(a[0] == a[1]);
      case Builtin::Not:
        return Value::Bool(!a[0].Truth());
    }
    return Value();
  }

  errors::Result<> Print(const Frame& f, const Instr& in, const Value& v) {
    std::string_view s;
    char digits[24];
    switch (v.kind()) {
      case Value::Kind::Absent:
        break;
      case Value::Kind::Bool:
        s = *v.AsBool() ? "true" : "false";
        break;
      case Value::Kind::Int: {
        auto r = std::to_chars(digits, digits + sizeof digits, *v.AsInt());
        s = std::string_view(digits, static_cast<std::size_t>(r.ptr - digits));
        break;
      }
      case Value::Kind::Text:
      case Value::Kind::Html:
        s = *v.AsText();
        break;
      default:
        return Located(f, "cannot print a " + std::string(Value::KindName(v.kind())));
    }
    switch (in.escaper) {
      case Escaper::HtmlText:
        if (v.kind() == Value::Kind::Html) {
          out_.append(s);
        } else {
          escape::Html(out_, s);
        }
        break;
      case Escaper::Html:
        escape::Html(out_, s);
        break;
      case Escaper::URLStart:
        if (!escape::URLSchemeAllowed(in.text, s)) s = escape::kUnsafeURL;
        escape::URLNormalize(out_, s);
        break;
      case Escaper::URLStartAgain:
        if (!escape::URLHasNoScheme(s)) s = escape::kUnsafeURL;
        escape::URLNormalize(out_, s);
        break;
      case Escaper::URLNormalize:
        escape::URLNormalize(out_, s);
        break;
      case Escaper::URLQuery:
        escape::URLQuery(out_, s);
        break;
      case Escaper::JSValue:
        if (v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Html) {
          std::string_view quote = in.in_attr ? "&#34;" : "\"";
          out_.append(quote);
          escape::JSString(out_, s);
          out_.append(quote);
        } else if (v.IsAbsent()) {
          out_.append("null");
        } else {
          out_.append(s);
        }
        break;
      case Escaper::JSString:
        escape::JSString(out_, s);
        break;
      case Escaper::CSSValue:
        out_.append(escape::CSSSafeToken(s) ? s : escape::kUnsafeCSS);
        break;
      case Escaper::CSSString:
        escape::CSSString(out_, s);
        break;
    }
    return {};
  }

  const ProgramSet& set_;
  std::span<const Func> funcs_;
  std::string& out_;
  const Program* page_;
  const Map& data_;
};

}  // namespace

errors::Result<> Execute(const ProgramSet& set, std::span<const Func> funcs, std::string& out, const Program& entry,
                         const Program* page, const Map& data) {
  return Runner(set, funcs, out, page, data).Run(entry, Value::Borrow(data), 0);
}

}  // namespace view
