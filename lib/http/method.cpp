#include "lib/http/method.h"

namespace http {
namespace {

constexpr std::string_view kNames[kMethodCount] = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                                   "CONNECT", "OPTIONS", "TRACE", "PATCH"};

}  // namespace

std::string_view MethodName(Method m) { return kNames[static_cast<int>(m)]; }

std::optional<Method> ParseMethod(std::string_view name) {
  for (int i = 0; i < kMethodCount; ++i) {
    if (kNames[i] == name) return static_cast<Method>(i);
  }
  return std::nullopt;
}

std::string JoinMethods(Methods methods) {
  std::string out;
  for (int i = 0; i < kMethodCount; ++i) {
    if (!(methods & (1u << i))) continue;
    if (!out.empty()) out += ", ";
    out += kNames[i];
  }
  return out;
}

}  // namespace http
