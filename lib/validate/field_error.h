#pragma once

#include <string>
#include <vector>

#include "lib/validate/kind.h"

namespace validate {

// One field that failed one of its rules.
struct FieldError {
  std::string record;  // the record's type name, "ArticleForm"
  std::string field;   // the field's own name, "Title"
  std::string shown;   // the name shown in messages
  std::string rule;    // "required", "max", "uri"
  std::string param;   // "255" for max=255; empty otherwise
  Kind kind = Kind::kText;

  // record + "." + field: "ArticleForm.Title".
  std::string Key() const;
};

// In field declaration order, at most one per field; empty: valid.
using ValidationErrors = std::vector<FieldError>;

}  // namespace validate
