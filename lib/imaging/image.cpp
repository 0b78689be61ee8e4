#include <vips/vips.h>

#include "lib/imaging/imaging.h"

namespace imaging {

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (image_ != nullptr) g_object_unref(image_);
    image_ = other.image_;
    other.image_ = nullptr;
  }
  return *this;
}

Image::~Image() {
  if (image_ != nullptr) g_object_unref(image_);
}

picture::Size Image::Size() const {
  if (image_ == nullptr) return {};
  return {static_cast<uint32_t>(vips_image_get_width(image_)), static_cast<uint32_t>(vips_image_get_height(image_))};
}

bool Image::HasAlpha() const { return image_ != nullptr && vips_image_hasalpha(image_) != 0; }

}  // namespace imaging
