// Compiled by the tests with one of the macros below defined: each must stop
// the build. Without any, the record is right and must compile.
#include <cstdint>
#include <string>

#include "lib/validate/validator.h"

struct Misdeclared {
  std::string Name;
  int64_t Count = 0;
  bool Flag = false;
  double Ratio = 0;
};

template <>
struct record::Fields<Misdeclared> {
  using F = Misdeclared;
  static constexpr std::string_view name = "Misdeclared";
  static constexpr auto table = record::FieldTable{
#if defined(UNKNOWN_RULE)
      record::Field{"Name", &F::Name, "", "required,maxlen=3"},
#elif defined(MISSING_LIMIT)
      record::Field{"Name", &F::Name, "", "max"},
#elif defined(URI_ON_INTEGER)
      record::Field{"Count", &F::Count, "", "uri"},
#elif defined(MAX_ON_FLAG)
      record::Field{"Flag", &F::Flag, "", "max=1"},
#elif defined(UNCHECKABLE_TYPE)
      record::Field{"Ratio", &F::Ratio, "", "required"},
#else
      record::Field{"Name", &F::Name, "", "required,max=3"},
      record::Field{"Count", &F::Count, "", "max=3"},
      record::Field{"Ratio", &F::Ratio},
#endif
  };
};

int main() { return static_cast<int>(validate::Validator{}.Struct(Misdeclared{}).size()); }
