#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/errors/error.h"

namespace validate {

// A language's code and its CLDR plural rules. Copies share one immutable
// state and may be used from any thread.
class Locale {
 public:
  static errors::Result<Locale> ForCode(std::string_view code);

  const std::string& Code() const;
  // The cardinal plural category of n: "zero", "one", "two", "few", "many"
  // or "other".
  std::string PluralCategory(int64_t n) const;

 private:
  struct Data;
  explicit Locale(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

errors::Result<Locale> RussianLocale();

}  // namespace validate
