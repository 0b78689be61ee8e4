#include "lib/validate/validator.h"

namespace validate {

void Validator::RegisterFieldNameFunc(std::function<std::string(std::string_view field)> fn) {
  field_name_ = std::move(fn);
}

errors::Result<> Validator::RegisterTranslation(Translator& trans, const Message& message) const {
  const auto rule = detail::RuleNamed(message.rule);
  if (!rule)
    return errors::Fail(errors::New("validate: no rule \"" + std::string(message.rule) + "\" to register a message for"));
  if (message.kind && !detail::RuleFits(*rule, *message.kind))
    return errors::Fail(errors::New("validate: rule \"" + std::string(message.rule) + "\" does not apply to a " +
                                    std::string(KindName(*message.kind))));
  return trans.Add(message);
}

FieldError Validator::Failed(std::string_view record, std::string_view field, Kind kind,
                             const detail::Failure& failure) const {
  return FieldError{
      .record = std::string(record),
      .field = std::string(field),
      .shown = field_name_ ? field_name_(field) : std::string(field),
      .rule = std::string(failure.rule),
      .param = std::string(failure.param),
      .kind = kind,
  };
}

}  // namespace validate
