#include "internal/mapper/tag/tag_form_mapping.h"

namespace mapper {

models::Tag ConvertTagFormToModel(const models::TagForm& form) {
  return models::Tag{.ID = form.ID, .Tag = form.Tag, .URL = form.URL};
}

}  // namespace mapper
