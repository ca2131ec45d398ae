// URL-safe Base64 without padding, as JSON Web Tokens use it.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

std::string encode_base64url(std::string_view bytes);
// Standard Base64 with padding, as MIME and image content carry it.
std::string encode_base64(std::string_view bytes);
// Rejects padding, characters outside the URL-safe alphabet and impossible
// lengths.
Result<std::string> decode_base64url(std::string_view text);

}  // namespace tarn
