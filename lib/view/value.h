#pragma once

// The data model of the template engine: the values templates read, the
// page data map that holds them, the field tables that expose a record's
// members by name, and the signature of user functions.
//
// A Value is a small handle. It either points into data that outlives the
// render (a borrowed value: no ownership, no reference counting) or keeps
// its data alive through a shared owner (texts and records put into a Map by
// value, results of functions). Values and Maps are immutable once built and
// may be read by many threads at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/errors/error.h"
#include "lib/record/fields.h"

namespace view {

class Value;
class Map;

// Trusted HTML: printed as it is where markup is allowed (element text),
// escaped like any text everywhere else.
struct Html {
  std::string text;
};

// Records are shown through their field table (lib/record/fields.h).
using record::Record;

// Type descriptors behind the type-erased kinds. One constant instance per
// C++ type, so a Value carries a plain pointer to it.
struct RecordType {
  // Sets `out` to the named field; false when the record has no such field.
  bool (*field)(const void* record, std::string_view name, Value& out);
};
struct ListType {
  std::size_t (*size)(const void* list);
  Value (*at)(const void* list, std::size_t i);
};
struct DictType {
  std::size_t (*size)(const void* dict);
  // The entry under `key` (absent when there is none); an error when the
  // key is of the wrong kind for this dictionary.
  errors::Result<Value> (*find)(const void* dict, const Value& key);
};

class Value {
 public:
  enum class Kind : std::uint8_t { Absent, Bool, Int, Text, Html, Record, List, Dict, Map };

  Value() noexcept {}

  static Value Bool(bool b) noexcept {
    Value v;
    v.kind_ = Kind::Bool;
    v.u_.b = b;
    return v;
  }
  static Value Int(std::int64_t i) noexcept {
    Value v;
    v.kind_ = Kind::Int;
    v.u_.i = i;
    return v;
  }
  // An owned text.
  static Value Text(std::string s) { return Own(std::move(s)); }
  // An owned piece of trusted HTML.
  static Value TrustedHtml(std::string s) { return Own(view::Html{std::move(s)}); }

  // A value that points at `x` without owning it: the caller keeps `x`
  // alive and unchanged for as long as the value is used.
  template <class M>
  static Value Borrow(const M& x);
  // A value that owns a (moved or copied) `x`.
  template <class M>
  static Value Own(M&& x);
  // What Map::Set stores: scalars by value, texts copied, std::reference_wrapper
  // and raw pointers borrowed (a null pointer is absent), shared_ptr shared,
  // anything else owned.
  template <class T>
  static Value From(T&& x);

  Kind kind() const noexcept { return kind_; }
  bool IsAbsent() const noexcept { return kind_ == Kind::Absent; }

  // Truthiness: absent, false, 0, and an empty text, list or map are false.
  bool Truth() const;

  // Readers for function authors; empty when the value is of another kind.
  std::optional<bool> AsBool() const noexcept {
    if (kind_ != Kind::Bool) return std::nullopt;
    return u_.b;
  }
  std::optional<std::int64_t> AsInt() const noexcept {
    if (kind_ != Kind::Int) return std::nullopt;
    return u_.i;
  }
  // The characters of a text or of trusted HTML.
  std::optional<std::string_view> AsText() const noexcept {
    if (kind_ != Kind::Text && kind_ != Kind::Html) return std::nullopt;
    return std::string_view(u_.s.data, u_.s.size);
  }

  // Structured access; each returns an error naming the problem when the
  // value has the wrong kind.
  //   field: a record's field or a Map's entry (absent entry: absent value).
  errors::Result<Value> FieldOf(std::string_view name) const;
  //   element count of a list, dict, Map, or byte count of a text.
  errors::Result<std::int64_t> Length() const;
  //   i-th element of a list (i < Length()).
  Value At(std::size_t i) const;
  //   a dict's entry by key, a list's element by index, a Map's entry by text.
  errors::Result<Value> Index(const Value& key) const;

  // A text (or trusted HTML) as trusted HTML, sharing its characters and
  // owner; absent for any other kind.
  Value Trusted() const noexcept {
    if (kind_ != Kind::Text && kind_ != Kind::Html) return Value();
    Value v = *this;
    v.kind_ = Kind::Html;
    return v;
  }

  const view::Map* AsMap() const noexcept { return kind_ == Kind::Map ? static_cast<const view::Map*>(u_.r.obj) : nullptr; }

  // The same value without its owner: for use while the owner is known to
  // be alive elsewhere (cheaper to copy).
  Value View() const noexcept {
    Value v;
    v.kind_ = kind_;
    v.u_ = u_;
    return v;
  }
  // Makes this value share `owner` (the object it was derived from).
  void AdoptOwner(std::shared_ptr<const void> owner) noexcept { owner_ = std::move(owner); }
  const std::shared_ptr<const void>& Owner() const noexcept { return owner_; }

  // Equality for texts (and HTML), integers and booleans; other kinds are
  // equal when they point at the same object.
  friend bool operator==(const Value& a, const Value& b) noexcept;

  // The kind's name, for error messages.
  static std::string_view KindName(Kind k) noexcept;

 private:
  static Value MakeText(Kind k, std::string_view s) noexcept {
    Value v;
    v.kind_ = k;
    v.u_.s = {s.data(), s.size()};
    return v;
  }
  static Value MakeObject(Kind k, const void* obj, const void* type) noexcept {
    Value v;
    v.kind_ = k;
    v.u_.r = {obj, type};
    return v;
  }

  Kind kind_ = Kind::Absent;
  union Payload {
    bool b;
    std::int64_t i;
    struct {
      const char* data;
      std::size_t size;
    } s;
    struct {
      const void* obj;
      const void* type;
    } r;
  } u_{.i = 0};
  std::shared_ptr<const void> owner_;
};

// A user function: receives the evaluated arguments, returns one value or an
// error. An exception thrown by it becomes the render's error.
using Func = std::function<errors::Result<Value>(std::span<const Value>)>;

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

template <class T>
struct IsRefWrapper : std::false_type {};
template <class T>
struct IsRefWrapper<std::reference_wrapper<T>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
inline constexpr bool kAlwaysFalse = false;

template <class T>
bool RecordField(const void* obj, std::string_view name, Value& out) {
  const T& r = *static_cast<const T*>(obj);
  return std::apply(
      [&](const auto&... f) { return ((f.name == name ? (out = Value::Borrow(r.*(f.member)), true) : false) || ...); },
      record::Fields<T>::table.fields);
}
template <class T>
inline constexpr RecordType kRecordType{&RecordField<T>};

template <class V>
inline constexpr ListType kListType{
    [](const void* p) -> std::size_t { return static_cast<const V*>(p)->size(); },
    [](const void* p, std::size_t i) -> Value { return Value::Borrow((*static_cast<const V*>(p))[i]); },
};

template <class M>
errors::Result<Value> DictFind(const void* p, const Value& key) {
  const M& m = *static_cast<const M*>(p);
  using K = typename M::key_type;
  if constexpr (std::is_integral_v<K>) {
    auto k = key.AsInt();
    if (!k) return errors::Fail(errors::New("index: the key of this map must be an integer"));
    auto it = m.find(static_cast<K>(*k));
    return it == m.end() ? Value() : Value::Borrow(it->second);
  } else {
    auto k = key.AsText();
    if (!k) return errors::Fail(errors::New("index: the key of this map must be a text"));
    if constexpr (requires { typename M::key_compare::is_transparent; }) {
      auto it = m.find(*k);
      return it == m.end() ? Value() : Value::Borrow(it->second);
    } else {
      // Keys are sorted: a short scan avoids building a std::string key.
      for (const auto& [mk, mv] : m) {
        int c = std::string_view(mk).compare(*k);
        if (c == 0) return Value::Borrow(mv);
        if (c > 0) break;
      }
      return Value();
    }
  }
}
template <class M>
inline constexpr DictType kDictType{
    [](const void* p) -> std::size_t { return static_cast<const M*>(p)->size(); },
    &DictFind<M>,
};

}  // namespace detail

template <class M>
Value Value::Borrow(const M& x) {
  if constexpr (std::is_same_v<M, Value>) {
    return x.View();
  } else if constexpr (std::is_same_v<M, bool>) {
    return Bool(x);
  } else if constexpr (std::is_integral_v<M>) {
    return Int(static_cast<std::int64_t>(x));
  } else if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    return MakeText(Kind::Text, std::string_view(x));
  } else if constexpr (std::is_same_v<M, view::Html>) {
    return MakeText(Kind::Html, x.text);
  } else if constexpr (std::is_same_v<M, view::Map>) {
    return MakeObject(Kind::Map, &x, nullptr);
  } else if constexpr (std::is_pointer_v<M>) {
    return x == nullptr ? Value() : Borrow(*x);
  } else if constexpr (detail::IsVector<M>::value) {
    return MakeObject(Kind::List, &x, &detail::kListType<M>);
  } else if constexpr (detail::IsMap<M>::value) {
    static_assert(std::is_integral_v<typename M::key_type> ||
                      std::is_convertible_v<const typename M::key_type&, std::string_view>,
                  "view: a map shown in a template is keyed by integers or texts");
    return MakeObject(Kind::Dict, &x, &detail::kDictType<M>);
  } else if constexpr (Record<M>) {
    return MakeObject(Kind::Record, &x, &detail::kRecordType<M>);
  } else {
    static_assert(detail::kAlwaysFalse<M>, "view: this type cannot be shown in a template; give it a record::Fields table");
  }
}

template <class M>
Value Value::Own(M&& x) {
  using D = std::remove_cvref_t<M>;
  if constexpr (std::is_same_v<D, Value>) {
    return std::forward<M>(x);
  } else if constexpr (std::is_arithmetic_v<D>) {
    return Borrow(x);
  } else {
    auto owner = std::make_shared<const D>(std::forward<M>(x));
    Value v = Borrow(*owner);
    v.owner_ = std::move(owner);
    return v;
  }
}

template <class T>
Value Value::From(T&& x) {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<D, Value>) {
    return std::forward<T>(x);
  } else if constexpr (std::is_arithmetic_v<D>) {
    return Borrow(x);
  } else if constexpr (std::is_same_v<D, std::string>) {
    return Own(std::forward<T>(x));
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    return Own(std::string(std::string_view(x)));
  } else if constexpr (detail::IsRefWrapper<D>::value) {
    return Borrow(x.get());
  } else if constexpr (std::is_pointer_v<D>) {
    return Borrow(x);
  } else if constexpr (detail::IsSharedPtr<D>::value) {
    if (!x) return Value();
    Value v = Borrow(*x);
    v.owner_ = std::forward<T>(x);
    return v;
  } else {
    return Own(std::forward<T>(x));
  }
}

// The page data: a text-keyed map of values, built once, then only read.
class Map {
 public:
  Map() = default;

  // Stores `v` under `key` (replacing an earlier entry), converted as
  // Value::From says: Set("title", "...") copies the text,
  // Set("article", std::cref(dto)) borrows, Set("articles", std::move(list))
  // owns the list.
  template <class T>
  Map& Set(std::string key, T&& v) {
    return SetValue(std::move(key), Value::From(std::forward<T>(v)));
  }

  // The entry under `key`, or null.
  const Value* Find(std::string_view key) const noexcept;
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

 private:
  Map& SetValue(std::string key, Value v);

  std::vector<std::pair<std::string, Value>> entries_;  // sorted by key
};

}  // namespace view
