// The weekly wishlist summary as a few sentences.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "json/value.h"
#include "view/style.h"

namespace tarn::view {

// Sentences wrapped at `width` columns; nothing when `document` lacks the
// summary's current totals.
std::optional<std::string> render_wishlist_summary(const json::Value& document, std::size_t width, const Style& style);

}  // namespace tarn::view
