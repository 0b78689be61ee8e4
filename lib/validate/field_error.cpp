#include "lib/validate/field_error.h"

namespace validate {

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kText: return "text";
    case Kind::kInt: return "integer";
    case Kind::kBool: return "boolean";
    case Kind::kList: return "list";
  }
  return "unknown";
}

std::string FieldError::Key() const {
  std::string key;
  key.reserve(record.size() + 1 + field.size());
  key += record;
  key += '.';
  key += field;
  return key;
}

}  // namespace validate
