#include "lib/imaging/detail/avif_encoder.h"

#include <avif/avif.h>
#include <vips/vips.h>

#include <memory>

#include "lib/imaging/detail/failure.h"
#include "lib/imaging/imaging.h"

namespace imaging::detail {
namespace {

// Quantizers 0 (lossless) to 63: about what libvips' Q 55 gives.
constexpr int kMinQuantizer = 20;
constexpr int kMaxQuantizer = 40;
// libaom's speed, 0 (slowest) to 10: small steps in size, large in time.
constexpr int kSpeed = 8;

struct ImageFree {
  void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct EncoderFree {
  void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};
struct DataFree {
  void operator()(avifRWData* data) const { avifRWDataFree(data); }
};

errors::Error AvifFailure(std::string_view what, avifResult result) {
  return errors::New("imaging: AVIF " + std::string(what) + ": " + avifResultToString(result));
}

}  // namespace

errors::Result<std::string> EncodeAvif(_VipsImage* source) {
  // Grey becomes sRGB: libavif takes RGB or RGBA.
  Image colour;
  if (vips_image_get_bands(source) < 3) {
    VipsImage* out = nullptr;
    if (vips_colourspace(source, &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
      return errors::Fail(VipsFailure("colourspace"));
    }
    colour = Image(out);
    source = out;
  }
  const int bands = vips_image_get_bands(source);
  if (vips_image_get_format(source) != VIPS_FORMAT_UCHAR || (bands != 3 && bands != 4)) {
    return errors::Fail(errors::New("imaging: AVIF takes 8-bit RGB or RGBA pixels"));
  }
  const auto* pixels = static_cast<const uint8_t*>(vips_image_get_data(source));
  if (pixels == nullptr) return errors::Fail(VipsFailure("pixels"));
  const auto width = static_cast<uint32_t>(vips_image_get_width(source));
  const auto height = static_cast<uint32_t>(vips_image_get_height(source));

  std::unique_ptr<avifImage, ImageFree> image(avifImageCreate(width, height, 8, AVIF_PIXEL_FORMAT_YUV420));
  if (!image) return errors::Fail(errors::New("imaging: AVIF image: out of memory"));
  image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
  image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  image->yuvRange = AVIF_RANGE_FULL;
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format = bands == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.depth = 8;
  rgb.pixels = const_cast<uint8_t*>(pixels);
  rgb.rowBytes = width * static_cast<uint32_t>(bands);
  if (avifResult converted = avifImageRGBToYUV(image.get(), &rgb); converted != AVIF_RESULT_OK) {
    return errors::Fail(AvifFailure("colour conversion", converted));
  }

  std::unique_ptr<avifEncoder, EncoderFree> encoder(avifEncoderCreate());
  if (!encoder) return errors::Fail(errors::New("imaging: AVIF encoder: out of memory"));
  encoder->maxThreads = 1;
  encoder->speed = kSpeed;
  encoder->minQuantizer = kMinQuantizer;
  encoder->maxQuantizer = kMaxQuantizer;
  encoder->minQuantizerAlpha = kMinQuantizer;
  encoder->maxQuantizerAlpha = kMaxQuantizer;
  avifRWData output = AVIF_DATA_EMPTY;
  std::unique_ptr<avifRWData, DataFree> owned(&output);
  if (avifResult written = avifEncoderWrite(encoder.get(), image.get(), &output); written != AVIF_RESULT_OK) {
    return errors::Fail(AvifFailure("encoding", written));
  }
  return std::string(reinterpret_cast<const char*>(output.data), output.size);
}

}  // namespace imaging::detail
