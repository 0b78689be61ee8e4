#pragma once

// Bounds-checked reads of fixed-width integers at an offset: none when the
// bytes end before the integer does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace picture::detail {

inline std::optional<uint64_t> Unsigned(std::string_view bytes, std::size_t at, std::size_t width, bool big_endian) {
  if (at > bytes.size() || bytes.size() - at < width) return std::nullopt;
  uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const uint64_t byte = static_cast<unsigned char>(bytes[at + (big_endian ? i : width - 1 - i)]);
    value = value << 8 | byte;
  }
  return value;
}

// A field of at most four bytes as the 32 bits it fits in.
inline std::optional<uint32_t> Narrow(std::optional<uint64_t> v) {
  return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
}
inline std::optional<uint32_t> U8(std::string_view b, std::size_t at) { return Narrow(Unsigned(b, at, 1, true)); }
inline std::optional<uint32_t> Be16(std::string_view b, std::size_t at) { return Narrow(Unsigned(b, at, 2, true)); }
inline std::optional<uint32_t> Be32(std::string_view b, std::size_t at) { return Narrow(Unsigned(b, at, 4, true)); }
inline std::optional<uint64_t> Be64(std::string_view b, std::size_t at) { return Unsigned(b, at, 8, true); }
inline std::optional<uint32_t> Le16(std::string_view b, std::size_t at) { return Narrow(Unsigned(b, at, 2, false)); }
inline std::optional<uint32_t> Le24(std::string_view b, std::size_t at) { return Narrow(Unsigned(b, at, 3, false)); }
inline std::optional<uint32_t> Le32(std::string_view b, std::size_t at) { return Narrow(Unsigned(b, at, 4, false)); }

// Whether `bytes` holds `text` at `at`.
inline bool HasAt(std::string_view bytes, std::size_t at, std::string_view text) {
  return at <= bytes.size() && bytes.substr(at, text.size()) == text;
}

}  // namespace picture::detail
