#pragma once

#include "internal/models/tag.h"
#include "internal/models/tag_form.h"

namespace mapper {

models::Tag ConvertTagFormToModel(const models::TagForm& form);

}  // namespace mapper
