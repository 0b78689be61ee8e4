#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "lib/errors/error.h"

namespace sql {

// One column of the current row as the server sent it, in text form.
struct Column {
  std::string_view name;
  std::optional<std::string_view> value;  // empty for NULL
};

// Where Row::Scan puts one column: an integer, a text, a boolean (the column
// holds exactly 0 or 1) or a text that may be NULL.
class Dest {
 public:
  Dest(int64_t& v) : kind_(Kind::Int), int_(&v) {}
  Dest(std::string& v) : kind_(Kind::Text), text_(&v) {}
  Dest(bool& v) : kind_(Kind::Bool), bool_(&v) {}

  // NULL gives the empty text and valid false; any other value, even an
  // empty text, gives that text and valid true.
  friend Dest Nullable(std::string& text, bool& valid) {
    Dest d(text);
    d.kind_ = Kind::NullableText;
    d.bool_ = &valid;
    return d;
  }

 private:
  friend class Row;
  enum class Kind { Int, Text, Bool, NullableText };
  Kind kind_;
  int64_t* int_ = nullptr;
  std::string* text_ = nullptr;
  bool* bool_ = nullptr;
};

Dest Nullable(std::string& text, bool& valid);

// The current row of a result set, valid only inside the row handler.
class Row {
 public:
  explicit Row(std::span<const Column> columns) : columns_(columns) {}

  std::span<const Column> Columns() const { return columns_; }

  // Converts the columns, in order, into the destinations, one per column.
  // A NULL into anything but a Nullable, a non-number into an integer, or a
  // boolean other than 0 or 1 is a conversion error.
  errors::Result<> Scan(std::initializer_list<Dest> dests) const;

 private:
  std::span<const Column> columns_;
};

// A borrowed callable run for each row: Result<> (const Row&). A failure
// stops the reading and becomes the query's error.
class RowHandler {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, RowHandler> &&
             std::is_invocable_r_v<errors::Result<>, F&, const Row&>)
  RowHandler(F&& f)
      : fn_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* fn, const Row& row) -> errors::Result<> {
          return (*static_cast<std::remove_reference_t<F>*>(fn))(row);
        }) {}

  errors::Result<> operator()(const Row& row) const { return call_(fn_, row); }

 private:
  void* fn_;
  errors::Result<> (*call_)(void*, const Row&);
};

}  // namespace sql
