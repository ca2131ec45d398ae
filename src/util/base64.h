// URL-safe Base64 without padding, as JSON Web Tokens use it; and the
// standard alphabet with padding, as terminals take inline images.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

std::string encode_base64url(std::string_view bytes);
// The standard alphabet ("+", "/") with "=" padding.
std::string encode_base64(std::string_view bytes);
// Rejects padding, characters outside the URL-safe alphabet and impossible
// lengths.
Result<std::string> decode_base64url(std::string_view text);

}  // namespace tarn
