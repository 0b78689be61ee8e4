#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/dto/tag.h"

namespace dto {

// The variants an uploaded picture is offered in, as `srcset` values
// ("/media/HASH-480.avif 480w, /media/HASH-960.avif 960w"), and its widest
// variant in its own format when that is the 1600 one (for feeds and
// share cards); all empty for a picture without variants.
struct PictureSources {
  std::string Avif;
  std::string Webp;
  std::string Own;
  std::string Share;
  int64_t Width = 0;  // of the widest variant: the picture's shape, upright
  int64_t Height = 0;

  friend bool operator==(const PictureSources&, const PictureSources&) = default;
};

// One article as its own page and the administrative list show it.
struct ArticleDTO {
  int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;  // Russian date text, "5 марта 2021"
  std::string Text;
  std::string Image;
  std::string MetaKeywords;
  std::string MetaDescription;
  // Defaulted, so that records listed by position without them stay warning-free.
  std::string PublishDate{};      // "2021-03-05", for <time datetime>
  std::string PublishDateTime{};  // "2021-03-05T14:07:09Z", for structured data
  // The picture's own size when it is one of the uploaded pictures; 0 when
  // it is not (the templates then print their usual size).
  int64_t ImageWidth{};
  int64_t ImageHeight{};
  std::vector<TagDTO> Tags{};  // by name
  int64_t ReadingMinutes{};    // 0 when not counted (nothing is shown)
  // For an uploaded picture with variants, the whole <picture> that offers
  // them (printed as it is); empty for any other picture.
  std::string ImagePicture{};
  // The alt text of the picture when it is an uploaded one that has one.
  std::string ImageAlt{};

  friend bool operator==(const ArticleDTO&, const ArticleDTO&) = default;
};

// One article in a list.
struct ArticlePreviewDTO {
  int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;  // Russian date text
  std::string PreviewText;
  std::string Image;
  std::string PublishDate{};  // "2021-03-05", for <time datetime>
  int64_t ImageWidth{};       // as in ArticleDTO
  int64_t ImageHeight{};
  std::vector<TagDTO> Tags{};  // as in ArticleDTO
  int64_t ReadingMinutes{};
  std::string ImagePicture{};  // as in ArticleDTO, for a card

  friend bool operator==(const ArticlePreviewDTO&, const ArticlePreviewDTO&) = default;
};

}  // namespace dto
