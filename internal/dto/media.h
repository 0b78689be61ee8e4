#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dto {

// One variant of an uploaded picture, as the list shows it.
struct MediaVariantDTO {
  std::string URL;       // "/media/3f2a…-960.avif"
  std::string Format;    // "AVIF"
  int64_t Width = 0;     // 0 (with Height) when its header cannot be read
  int64_t Height = 0;
  std::string SizeText;  // "34 КБ"

  friend bool operator==(const MediaVariantDTO&, const MediaVariantDTO&) = default;
};

// One uploaded picture in the administration's list.
struct MediaPictureDTO {
  std::string Name;      // the stored name, "3f2a….png"
  std::string URL;       // where the site serves it, "/media/3f2a….png"
  int64_t Width = 0;     // 0 (with Height) when its header cannot be read
  int64_t Height = 0;
  int64_t Bytes = 0;
  std::string SizeText;  // "34 КБ"
  bool Added = false;    // uploaded by the post just made
  std::vector<MediaVariantDTO> Variants;  // narrowest first; none for an upload without them
  std::string Alt{};       // its alt text, or what was typed for it when refused
  std::string AltError{};  // why the alt text typed was refused

  friend bool operator==(const MediaPictureDTO&, const MediaPictureDTO&) = default;
};

}  // namespace dto
