#include "internal/helpers/validate/validate.h"

#include "lib/validate/upper_first.h"

namespace helpers {

std::map<std::string, std::string> FormatValidateErrors(const validate::ValidationErrors& errors,
                                                        const validate::Translator& trans) {
  std::map<std::string, std::string> messages;
  for (const validate::FieldError& error : errors)
    messages.insert_or_assign(error.Key(), validate::UpperFirst(trans.Translate(error)));
  return messages;
}

}  // namespace helpers
