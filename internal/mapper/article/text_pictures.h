#pragma once

// The uploaded pictures inside an article's HTML text, offered in their
// variants. Every other picture, and every <img> these do not recognise,
// is kept byte for byte.

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/mapper/article/article_dto.h"

namespace mapper {

// The `sizes` of a picture as wide as the article column: the page's
// width less its margins, up to the column's 42.5rem.
inline constexpr std::string_view kArticleColumnSizes = "(max-width: 719px) calc(100vw - 40px), 680px";
// The `sizes` of a card's picture: 88px beside the text on a phone, then
// the width of a card in two columns, in three, and in three at the page's
// widest (1200px).
inline constexpr std::string_view kCardSizes =
    "(max-width: 639px) 88px, (max-width: 999px) calc(50vw - 32px), (max-width: 1199px) calc(33vw - 32px), 368px";
// The `sizes` of a sidebar's small picture: its column is 72px at every width.
inline constexpr std::string_view kSidebarSizes = "72px";
// The cards of the grid's first row.
inline constexpr std::size_t kCardsOnFirstScreen = 3;

// `<picture>` with the AVIF and the WebP source at `sizes`, then
// `img_opening` ("<img src=…", without its ">"), the srcset of the
// picture's own format and `sizes`, `img_rest` and the closing tags. The
// addresses are the media store's, which need no escaping.
std::string PictureElement(const dto::PictureSources& sources, std::string_view sizes, std::string_view img_opening,
                           std::string_view img_rest);

// ` width="W" height="H"` of the widest variant.
std::string SizeAttributes(const dto::PictureSources& sources);

// Each <img> whose src has variants becomes a <picture> with an AVIF and a
// WebP <source> and the <img> given srcset and sizes, its width and height
// when it has none, loading="lazy" and decoding="async". An <img> that
// already has a srcset or stands inside a <picture> is kept.
std::string OfferTextPictures(std::string_view html, const PictureSourcesOf& sources_of);

// Each <img> whose src has a 1600 variant in its own format gets that
// variant's address as its src (for feeds, whose readers pick no sources).
std::string ShareTextPictures(std::string_view html, const PictureSourcesOf& sources_of);

}  // namespace mapper
