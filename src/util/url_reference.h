// Resolving a URL reference (such as a redirect's Location) against the
// URL it came from, by the rules of RFC 3986.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

// `base` must be absolute. The result is absolute, with "." and ".."
// segments removed; it still has to be checked by the caller (parse_url).
Result<std::string> resolve_reference(std::string_view base, std::string_view reference);

}  // namespace tarn
