// SHA-256 digests as evidence of what was received.
#pragma once

#include <string>
#include <string_view>

namespace tarn {

// The digest of `bytes` as 64 lower-case hex digits. The caller has asked
// for libcrypto (util/crypto_library.h).
std::string sha256_hex(std::string_view bytes);

}  // namespace tarn
