#include "internal/services/media/missing_variants.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace media {
namespace {

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

errors::Result<VariantsPass> MakeMissingVariants(const Library& library, const VariantMaker& maker,
                                                 const std::function<void(std::string_view line)>& told) {
  auto stored = library.List();
  if (!stored) return errors::Fail(stored.error());
  VariantsPass pass;
  for (const StoredPicture& picture : *stored) {
    ++pass.pictures;
    std::optional<std::string> bytes = ReadWhole(library.Folder() + "/" + picture.name);
    if (!bytes) continue;  // removed meanwhile
    std::optional<picture::Picture> found = picture::Inspect(*bytes);
    if (!found) continue;
    auto planned = PlannedVariants(picture.name, *bytes, found->format);
    if (planned && library.HasAll(*planned)) continue;
    auto made = maker.Make(picture.name, *bytes, found->format);
    if (!made && made.error().Status() == kUndecodable) {
      ++pass.undecodable;
      told(picture.name + ": not decoded, left without variants: " + made.error().Message());
      continue;
    }
    if (!made) return errors::Fail(made.error());
    if (auto written = library.SaveVariants(*made); !written) return errors::Fail(written.error());
    ++pass.completed;
    told(picture.name + ": " + std::to_string(made->size()) + " variants");
  }
  return pass;
}

}  // namespace media
