#include "lib/view/value.h"

#include <algorithm>

namespace view {

bool Value::Truth() const {
  switch (kind_) {
    case Kind::Absent:
      return false;
    case Kind::Bool:
      return u_.b;
    case Kind::Int:
      return u_.i != 0;
    case Kind::Text:
    case Kind::Html:
      return u_.s.size != 0;
    case Kind::Record:
      return true;
    case Kind::List:
      return static_cast<const ListType*>(u_.r.type)->size(u_.r.obj) != 0;
    case Kind::Dict:
      return static_cast<const DictType*>(u_.r.type)->size(u_.r.obj) != 0;
    case Kind::Map:
      return !static_cast<const view::Map*>(u_.r.obj)->empty();
  }
  return false;
}

errors::Result<Value> Value::FieldOf(std::string_view name) const {
  Value out;
  switch (kind_) {
    case Kind::Record:
      if (!static_cast<const RecordType*>(u_.r.type)->field(u_.r.obj, name, out)) {
        return errors::Fail(errors::New("the record has no field " + std::string(name)));
      }
      break;
    case Kind::Map:
      if (const Value* v = static_cast<const view::Map*>(u_.r.obj)->Find(name)) out = v->View();
      break;
    case Kind::Absent:
      return errors::Fail(errors::New("field " + std::string(name) + " read through an absent reference"));
    default:
      return errors::Fail(errors::New("field " + std::string(name) + " read from a " + std::string(KindName(kind_))));
  }
  // The field lives inside whatever owns this value.
  out.owner_ = owner_;
  return out;
}

errors::Result<std::int64_t> Value::Length() const {
  switch (kind_) {
    case Kind::Text:
    case Kind::Html:
      return static_cast<std::int64_t>(u_.s.size);
    case Kind::List:
      return static_cast<std::int64_t>(static_cast<const ListType*>(u_.r.type)->size(u_.r.obj));
    case Kind::Dict:
      return static_cast<std::int64_t>(static_cast<const DictType*>(u_.r.type)->size(u_.r.obj));
    case Kind::Map:
      return static_cast<std::int64_t>(static_cast<const view::Map*>(u_.r.obj)->size());
    default:
      return errors::Fail(errors::New("len of a " + std::string(KindName(kind_))));
  }
}

Value Value::At(std::size_t i) const {
  if (kind_ != Kind::List) return Value();
  return static_cast<const ListType*>(u_.r.type)->at(u_.r.obj, i);
}

errors::Result<Value> Value::Index(const Value& key) const {
  Value out;
  switch (kind_) {
    case Kind::Dict: {
      auto found = static_cast<const DictType*>(u_.r.type)->find(u_.r.obj, key);
      if (!found) return found;
      out = std::move(*found);
      break;
    }
    case Kind::List: {
      auto i = key.AsInt();
      if (!i) return errors::Fail(errors::New("index: the index of a list must be an integer"));
      auto n = static_cast<const ListType*>(u_.r.type)->size(u_.r.obj);
      if (*i < 0 || static_cast<std::uint64_t>(*i) >= n) {
        return errors::Fail(errors::New("index: index " + std::to_string(*i) + " out of range"));
      }
      out = At(static_cast<std::size_t>(*i));
      break;
    }
    case Kind::Map: {
      auto k = key.AsText();
      if (!k) return errors::Fail(errors::New("index: the key of a map must be a text"));
      if (const Value* v = static_cast<const view::Map*>(u_.r.obj)->Find(*k)) out = v->View();
      break;
    }
    case Kind::Absent:
      return Value();
    default:
      return errors::Fail(errors::New("index of a " + std::string(KindName(kind_))));
  }
  out.owner_ = owner_;
  return out;
}

bool operator==(const Value& a, const Value& b) noexcept {
  using K = Value::Kind;
  auto textual = [](K k) { return k == K::Text || k == K::Html; };
  if (textual(a.kind_) && textual(b.kind_)) return *a.AsText() == *b.AsText();
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case K::Absent:
      return true;
    case K::Bool:
      return a.u_.b == b.u_.b;
    case K::Int:
      return a.u_.i == b.u_.i;
    default:
      return a.u_.r.obj == b.u_.r.obj && a.u_.r.type == b.u_.r.type;
  }
}

std::string_view Value::KindName(Kind k) noexcept {
  switch (k) {
    case Kind::Absent:
      return "absent value";
    case Kind::Bool:
      return "flag";
    case Kind::Int:
      return "integer";
    case Kind::Text:
      return "text";
    case Kind::Html:
      return "trusted HTML";
    case Kind::Record:
      return "record";
    case Kind::List:
      return "list";
    case Kind::Dict:
      return "dictionary";
    case Kind::Map:
      return "map";
  }
  return "value";
}

const Value* Map::Find(std::string_view key) const noexcept {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const auto& e, std::string_view k) { return std::string_view(e.first) < k; });
  if (it == entries_.end() || it->first != key) return nullptr;
  return &it->second;
}

Map& Map::SetValue(std::string key, Value v) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const auto& e, std::string_view k) { return std::string_view(e.first) < k; });
  if (it != entries_.end() && it->first == key) {
    it->second = std::move(v);
  } else {
    entries_.emplace(it, std::move(key), std::move(v));
  }
  return *this;
}

}  // namespace view
