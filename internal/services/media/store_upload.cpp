#include "internal/services/media/store_upload.h"

#include "internal/services/media/stored_name.h"

namespace media {

errors::Result<Saved> StoreUpload(const Library& library, const VariantMaker& maker, std::string_view bytes,
                                  picture::Format format) {
  auto name = StoredName(bytes, format);
  if (!name) return errors::Fail(name.error());
  std::vector<EncodedVariant> variants;
  auto planned = PlannedVariants(*name, bytes, format);
  if (!planned || !library.HasAll(*planned)) {
    auto made = maker.Make(*name, bytes, format);
    if (!made) return errors::Fail(made.error());
    variants = std::move(*made);
  }
  auto saved = library.Save(bytes, format);
  if (!saved) return saved;
  if (auto written = library.SaveVariants(variants); !written) return errors::Fail(written.error());
  return saved;
}

}  // namespace media
