/*
 * Hashes bytes with OpenSSL's one-shot EVP_Digest and spells the digest out as lower-case hex, two
 * digits per byte, high nibble first.
 */
#include "util/sha256.h"

#include <openssl/evp.h>

namespace tarn {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace tarn
