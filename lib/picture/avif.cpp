#include <vector>

#include "lib/picture/detail/bytes.h"
#include "lib/picture/detail/formats.h"
#include "lib/picture/detail/iso_box.h"

namespace picture::detail {
namespace {

// A full box's content begins with a version byte and 24 bits of flags.
struct FullBox {
  uint32_t version;
  uint32_t flags;
  std::string_view rest;
};

std::optional<FullBox> ReadFullBox(std::string_view content) {
  std::optional<uint32_t> head = Be32(content, 0);
  if (!head) return std::nullopt;
  return FullBox{*head >> 24, *head & 0xFFFFFF, content.substr(4)};
}

// The primary item's id ("pitm").
std::optional<uint32_t> PrimaryItem(std::string_view meta) {
  std::optional<IsoBox> pitm = FindBox(meta, "pitm");
  if (!pitm) return std::nullopt;
  std::optional<FullBox> box = ReadFullBox(pitm->content);
  if (!box) return std::nullopt;
  return box->version == 0 ? Be16(box->rest, 0) : Be32(box->rest, 0);
}

// The 1-based property indices that "ipma" associates with `item`; none
// when the box is malformed.
std::optional<std::vector<uint32_t>> PropertiesOf(std::string_view ipma_content, uint32_t item) {
  std::optional<FullBox> box = ReadFullBox(ipma_content);
  if (!box) return std::nullopt;
  const std::string_view entries = box->rest;
  std::optional<uint32_t> count = Be32(entries, 0);
  if (!count) return std::nullopt;
  const std::size_t id_width = box->version < 1 ? 2 : 4;
  const std::size_t index_width = (box->flags & 1) != 0 ? 2 : 1;
  std::size_t at = 4;
  for (uint32_t entry = 0; entry < *count; ++entry) {
    std::optional<uint32_t> id = id_width == 2 ? Be16(entries, at) : Be32(entries, at);
    std::optional<uint32_t> associations = U8(entries, at + id_width);
    if (!id || !associations) return std::nullopt;
    at += id_width + 1;
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < *associations; ++i) {
      std::optional<uint32_t> value = index_width == 2 ? Be16(entries, at) : U8(entries, at);
      if (!value) return std::nullopt;
      at += index_width;
      indices.push_back(*value & (index_width == 2 ? 0x7FFFu : 0x7Fu));  // the top bit marks "essential"
    }
    if (*id == item) return indices;
  }
  return std::vector<uint32_t>{};
}

std::optional<Size> IspeSize(std::string_view content) {
  std::optional<FullBox> box = ReadFullBox(content);
  if (!box) return std::nullopt;
  std::optional<uint32_t> width = Be32(box->rest, 0);
  std::optional<uint32_t> height = Be32(box->rest, 4);
  if (!width || !height) return std::nullopt;
  return NonEmpty(*width, *height);
}

// The property boxes of "ipco" in order (index 1 is the first).
std::optional<std::vector<IsoBox>> Properties(std::string_view ipco) {
  std::vector<IsoBox> boxes;
  std::size_t at = 0;
  while (at < ipco.size()) {
    std::optional<IsoBox> box = NextBox(ipco, at);
    if (!box) return std::nullopt;
    boxes.push_back(*box);
  }
  return boxes;
}

}  // namespace

bool IsAvif(std::string_view bytes) {
  std::size_t at = 0;
  std::optional<IsoBox> ftyp = NextBox(bytes, at);
  if (!ftyp || ftyp->type != "ftyp" || ftyp->content.size() < 8) return false;
  // Major brand, minor version, then compatible brands.
  auto is_avif_brand = [](std::string_view brand) { return brand == "avif" || brand == "avis"; };
  if (is_avif_brand(ftyp->content.substr(0, 4))) return true;
  for (std::size_t i = 8; i + 4 <= ftyp->content.size(); i += 4) {
    if (is_avif_brand(ftyp->content.substr(i, 4))) return true;
  }
  return false;
}

// The "ispe" (image spatial extents) property of the primary item, found
// through meta > iprp > ipco and the associations of meta > iprp > ipma. A
// file without a primary item or associations gives its first "ispe".
std::optional<Size> AvifSize(std::string_view bytes) {
  if (!IsAvif(bytes)) return std::nullopt;
  std::optional<IsoBox> meta_box = FindBox(bytes, "meta");
  if (!meta_box) return std::nullopt;
  std::optional<FullBox> meta = ReadFullBox(meta_box->content);
  if (!meta) return std::nullopt;
  std::optional<IsoBox> iprp = FindBox(meta->rest, "iprp");
  if (!iprp) return std::nullopt;
  std::optional<IsoBox> ipco = FindBox(iprp->content, "ipco");
  if (!ipco) return std::nullopt;
  std::optional<std::vector<IsoBox>> properties = Properties(ipco->content);
  if (!properties) return std::nullopt;

  std::optional<uint32_t> primary = PrimaryItem(meta->rest);
  std::optional<IsoBox> ipma = FindBox(iprp->content, "ipma");
  if (primary && ipma) {
    std::optional<std::vector<uint32_t>> indices = PropertiesOf(ipma->content, *primary);
    if (!indices) return std::nullopt;
    for (uint32_t index : *indices) {
      if (index == 0 || index > properties->size()) continue;
      const IsoBox& property = (*properties)[index - 1];
      if (property.type == "ispe") return IspeSize(property.content);
    }
    return std::nullopt;
  }
  for (const IsoBox& property : *properties) {
    if (property.type == "ispe") return IspeSize(property.content);
  }
  return std::nullopt;
}

}  // namespace picture::detail
