#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "internal/models/tag_form.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/tag/tag.h"

namespace handler::admin {

// The new-tag and tag-edit pages: shows `form`; on a valid post stores it
// (Add when `stored_id` is empty, Update otherwise), empties the page cache
// and goes back to the tag list.
errors::Result<> TagFormPage(http::Context& ctx, const TagStores& stores, const FormChecker& checker,
                             models::TagForm form, std::optional<int64_t> stored_id, std::string_view title);

}  // namespace handler::admin
