#include "lib/validate/russian.h"

#include <array>

#include "lib/strings/ascii.h"

namespace validate {
namespace {

constexpr PluralForms kCharacters = {
    .zero = {},
    .one = "{0} символ",
    .two = {},
    .few = "{0} символа",
    .many = "{0} символов",
    .other = "{0} символы",
};

constexpr std::array kMessages = {
    Message{.rule = "required",
            .kind = std::nullopt,
            .text = "{0} обязательное поле",
            .param = ParamText::kNone,
            .count = {}},
    Message{.rule = "uri", .kind = Kind::kText, .text = "{0} должен быть URI", .param = ParamText::kNone, .count = {}},
    Message{.rule = "clock",
            .kind = Kind::kText,
            .text = "{0} должно быть в виде ЧЧ:ММ",
            .param = ParamText::kNone,
            .count = {}},
    Message{.rule = "date",
            .kind = Kind::kText,
            .text = "{0} должна быть в виде ГГГГ-ММ-ДД",
            .param = ParamText::kNone,
            .count = {}},
    Message{.rule = "max",
            .kind = Kind::kText,
            .text = "{0} должен содержать максимум {1}",
            .param = ParamText::kCount,
            .count = kCharacters},
};

}  // namespace

errors::Result<> RegisterRussianMessages(const Validator& v, Translator& trans) {
  if (!strings::EqualsIgnoreCase(trans.LocaleCode(), "ru"))
    return errors::Fail(errors::New("validate: Russian messages for a translator of locale \"" +
                                    std::string(trans.LocaleCode()) + "\""));
  for (const Message& message : kMessages)
    if (auto registered = v.RegisterTranslation(trans, message); !registered) return registered;
  return {};
}

}  // namespace validate
