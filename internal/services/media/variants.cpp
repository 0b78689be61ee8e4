#include "internal/services/media/variants.h"

#include <algorithm>
#include <optional>

#include "internal/services/media/stored_name.h"
#include "lib/imaging/imaging.h"

namespace media {
namespace {

// Releases a turn when it goes, and what libvips kept for the thread.
class Turn {
 public:
  explicit Turn(std::counting_semaphore<>& turns) : turns_(turns) { turns_.acquire(); }
  ~Turn() {
    imaging::ReleaseThreadMemory();
    turns_.release();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  std::counting_semaphore<>& turns_;
};

}  // namespace

std::vector<uint32_t> VariantWidths(uint32_t width) {
  std::vector<uint32_t> widths;
  for (uint32_t wanted : kVariantWidths) {
    if (wanted < width) widths.push_back(wanted);
  }
  const uint32_t widest = std::min(width, std::end(kVariantWidths)[-1]);
  if (widths.empty() || widths.back() != widest) widths.push_back(widest);
  return widths;
}

std::vector<picture::Format> VariantFormats(picture::Format original) {
  std::vector<picture::Format> formats = {picture::Format::Avif, picture::Format::Webp};
  if (std::find(formats.begin(), formats.end(), original) == formats.end()) formats.push_back(original);
  return formats;
}

std::string VariantName(std::string_view stored_name, uint32_t width, picture::Format format) {
  return std::string(stored_name.substr(0, kHashDigits)) + "-" + std::to_string(width) + "." +
         std::string(picture::Extension(format));
}

bool IsVariantName(std::string_view name) {
  if (name.size() < kHashDigits + 4 || name[kHashDigits] != '-') return false;
  if (!IsNameHash(name.substr(0, kHashDigits))) return false;
  const std::string_view rest = name.substr(kHashDigits + 1);
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 5 || rest[0] == '0') return false;
  if (!std::all_of(rest.begin(), rest.begin() + dot, [](char c) { return c >= '0' && c <= '9'; })) return false;
  return IsStoredExtension(rest.substr(dot + 1));
}

bool IsVariantOf(std::string_view name, std::string_view stored_name) {
  return IsVariantName(name) && IsStoredName(stored_name) &&
         name.substr(0, kHashDigits) == stored_name.substr(0, kHashDigits);
}

errors::Result<std::vector<std::string>> PlannedVariants(std::string_view stored_name, std::string_view bytes,
                                                         picture::Format format) {
  auto size = imaging::UprightSize(bytes);
  if (!size) return errors::Fail(size.error());
  std::vector<std::string> names;
  for (uint32_t width : VariantWidths(size->width)) {
    for (picture::Format variant : VariantFormats(format)) names.push_back(VariantName(stored_name, width, variant));
  }
  return names;
}

errors::Result<std::vector<EncodedVariant>> VariantMaker::Make(std::string_view stored_name, std::string_view bytes,
                                                               picture::Format format) const {
  if (auto started = imaging::Start(); !started) return errors::Fail(started.error());
  Turn turn(turns_);
  auto decoded = imaging::DecodeUpright(bytes, std::end(kVariantWidths)[-1]);
  if (!decoded) return errors::Fail(errors::StatusError(kUndecodable, decoded.error().Message()));
  std::vector<EncodedVariant> variants;
  for (uint32_t width : VariantWidths(decoded->Size().width)) {
    // The widest is the decoded picture itself; each narrower one comes
    // from those same pixels.
    std::optional<imaging::Image> narrowed;
    if (width < decoded->Size().width) {
      auto made = imaging::Narrowed(*decoded, width);
      if (!made) return errors::Fail(made.error());
      narrowed.emplace(std::move(*made));
    }
    const imaging::Image& image = narrowed ? *narrowed : *decoded;
    for (picture::Format variant : VariantFormats(format)) {
      auto encoded = imaging::Encode(image, variant);
      if (!encoded) return errors::Fail(encoded.error());
      variants.push_back(EncodedVariant{VariantName(stored_name, width, variant), image.Size(), variant,
                                        std::move(*encoded)});
    }
  }
  return variants;
}

}  // namespace media
