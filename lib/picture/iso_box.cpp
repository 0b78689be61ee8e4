#include "lib/picture/detail/iso_box.h"

#include "lib/picture/detail/bytes.h"

namespace picture::detail {

std::optional<IsoBox> NextBox(std::string_view container, std::size_t& at) {
  std::optional<uint64_t> size = Be32(container, at);
  if (!size || container.size() - at < 8) return std::nullopt;
  std::size_t header = 8;
  if (*size == 1) {
    size = Be64(container, at + 8);
    header = 16;
    if (!size) return std::nullopt;
  } else if (*size == 0) {
    size = container.size() - at;
  }
  if (*size < header || *size > container.size() - at) return std::nullopt;
  IsoBox box{container.substr(at + 4, 4), container.substr(at + header, *size - header)};
  at += *size;
  return box;
}

std::optional<IsoBox> FindBox(std::string_view container, std::string_view type) {
  std::size_t at = 0;
  while (at < container.size()) {
    std::optional<IsoBox> box = NextBox(container, at);
    if (!box) return std::nullopt;
    if (box->type == type) return box;
  }
  return std::nullopt;
}

}  // namespace picture::detail
