#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// The nine methods the server accepts, in the order Allow headers list them.
enum class Method : uint8_t { Get, Head, Post, Put, Delete, Connect, Options, Trace, Patch };
inline constexpr int kMethodCount = 9;

// A set of methods, one bit per Method.
using Methods = uint16_t;
constexpr Methods Bit(Method m) { return static_cast<Methods>(1u << static_cast<int>(m)); }
inline constexpr Methods kAllMethods = (1u << kMethodCount) - 1;
inline constexpr Methods kGetAndHead = Bit(Method::Get) | Bit(Method::Head);

std::string_view MethodName(Method m);
// Exact, case-sensitive: "get" is no method.
std::optional<Method> ParseMethod(std::string_view name);
// "GET, HEAD" for the methods of the set, in the canonical order.
std::string JoinMethods(Methods methods);

}  // namespace http
