#include "internal/services/config/engine.h"

#include <cstdint>
#include <ctime>
#include <limits>

namespace config {
namespace {

// The local date and time, as `now` gives it to templates.
struct DateTime {
  int64_t Year = 0;
  int64_t Month = 0;
  int64_t Day = 0;
  int64_t Hour = 0;
  int64_t Minute = 0;
  int64_t Second = 0;
};

}  // namespace
}  // namespace config

template <>
struct record::Fields<config::DateTime> {
  static constexpr auto table = record::FieldTable{
      record::Field{"Year", &config::DateTime::Year},     record::Field{"Month", &config::DateTime::Month},
      record::Field{"Day", &config::DateTime::Day},       record::Field{"Hour", &config::DateTime::Hour},
      record::Field{"Minute", &config::DateTime::Minute}, record::Field{"Second", &config::DateTime::Second},
  };
};

namespace config {
namespace {

constexpr char kTemplateExt[] = ".html";

errors::Result<view::Value> Now(const interfaces::Clock& clock, std::span<const view::Value> args) {
  if (!args.empty()) return errors::Fail(errors::New("now: takes no arguments"));
  std::time_t t = clock();
  std::tm local{};
  localtime_r(&t, &local);
  return view::Value::Own(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                   local.tm_min, local.tm_sec});
}

// An absent text stays absent, so a missing key prints as nothing here too.
errors::Result<view::Value> NoEscape(std::span<const view::Value> args) {
  if (args.size() != 1 || (!args[0].AsText() && !args[0].IsAbsent())) {
    return errors::Fail(errors::New("noescape: takes one text"));
  }
  return args[0].Trusted();
}

// True after every third item of a list of `l` items, except after the last.
bool GridSep(int64_t i, int64_t l) {
  if (i == std::numeric_limits<int64_t>::max()) return false;  // i + 1 = 2^63, not a multiple of 3
  const int64_t next = i + 1;
  return next % 3 == 0 && l != next;
}

errors::Result<view::Value> GridSepFunc(std::span<const view::Value> args) {
  if (args.size() != 2 || !args[0].AsInt() || !args[1].AsInt()) {
    return errors::Fail(errors::New("gridsep: takes two integers"));
  }
  return view::Value::Bool(GridSep(*args[0].AsInt(), *args[1].AsInt()));
}

}  // namespace

std::unique_ptr<view::Engine> initEngine(const interfaces::IEnv& env, interfaces::Clock clock) {
  auto engine = std::make_unique<view::Engine>(kTemplateDir, kTemplateExt, "{{", "}}", "embed");
  engine->AddFunc("now", [clock = std::move(clock)](std::span<const view::Value> args) { return Now(clock, args); });
  engine->AddFunc("noescape", NoEscape);
  engine->AddFunc("gridsep", GridSepFunc);
  engine->AddFunc("version", [&env](std::span<const view::Value> args) -> errors::Result<view::Value> {
    if (!args.empty()) return errors::Fail(errors::New("version: takes no arguments"));
    // The settings outlive the engine, so their text is borrowed, not copied.
    return view::Value::Borrow(env.GetStaticVersion());
  });
  engine->AddFunc("ga", [&env](std::span<const view::Value> args) -> errors::Result<view::Value> {
    if (!args.empty()) return errors::Fail(errors::New("ga: takes no arguments"));
    return view::Value::Bool(env.IsGAEnabled());
  });
  return engine;
}

}  // namespace config

