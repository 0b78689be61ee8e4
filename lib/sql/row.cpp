#include "lib/sql/row.h"

#include <charconv>

#include "lib/strings/utf8.h"

namespace sql {
namespace {

// A value quoted for an error text, cut short at a character boundary.
std::string Quoted(std::string_view v) {
  constexpr std::size_t limit = 40;
  std::string out = "\"";
  if (v.size() <= limit) {
    out += v;
  } else {
    out += v.substr(0, strings::Utf8Boundary(v, limit));
    out += "...";
  }
  return out + "\"";
}

errors::Error ColumnError(std::size_t index, const Column& column, const std::string& why) {
  return errors::New("sql: Scan error on column index " + std::to_string(index) + ", name \"" +
                     std::string(column.name) + "\": " + why);
}

}  // namespace

errors::Result<> Row::Scan(std::initializer_list<Dest> dests) const {
  if (dests.size() != columns_.size()) {
    return errors::Fail(errors::New("sql: expected " + std::to_string(columns_.size()) +
                                    " destination arguments in Scan, not " + std::to_string(dests.size())));
  }
  std::size_t i = 0;
  for (const Dest& d : dests) {
    const Column& column = columns_[i];
    if (!column.value) {
      if (d.kind_ != Dest::Kind::NullableText) {
        const char* type = d.kind_ == Dest::Kind::Int ? "int64" : d.kind_ == Dest::Kind::Bool ? "bool" : "string";
        return errors::Fail(ColumnError(i, column, std::string("converting NULL to ") + type + " is unsupported"));
      }
      d.text_->clear();
      *d.bool_ = false;
      ++i;
      continue;
    }
    const std::string_view v = *column.value;
    switch (d.kind_) {
      case Dest::Kind::Int: {
        int64_t n = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec == std::errc::result_out_of_range) {
          return errors::Fail(ColumnError(i, column, "converting " + Quoted(v) + " to int64: value out of range"));
        }
        if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
          return errors::Fail(ColumnError(i, column, "converting " + Quoted(v) + " to int64: invalid syntax"));
        }
        *d.int_ = n;
        break;
      }
      case Dest::Kind::Bool:
        if (v != "0" && v != "1") {
          return errors::Fail(ColumnError(i, column, "couldn't convert " + Quoted(v) + " into type bool"));
        }
        *d.bool_ = v == "1";
        break;
      case Dest::Kind::Text:
        d.text_->assign(v);
        break;
      case Dest::Kind::NullableText:
        d.text_->assign(v);
        *d.bool_ = true;
        break;
    }
    ++i;
  }
  return {};
}

}  // namespace sql
