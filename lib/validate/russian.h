#pragma once

#include "lib/errors/error.h"
#include "lib/validate/translator.h"
#include "lib/validate/validator.h"

namespace validate {

// Registers the Russian messages of the rules through `v` on `trans`, which
// must be a Russian translator:
//   required      "{0} обязательное поле"
//   uri           "{0} должен быть URI"
//   max on text   "{0} должен содержать максимум {1}", {1} = "255 символов"
// Messages of max on numbers and lists are not part of it.
errors::Result<> RegisterRussianMessages(const Validator& v, Translator& trans);

}  // namespace validate
