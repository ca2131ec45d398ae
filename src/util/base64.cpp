/*
 * Encodes bytes three at a time into four URL-safe characters with no padding, derives the padded
 * standard form from that, and decodes with a bit buffer that emits a byte whenever eight bits
 * gather.
 */
#include "util/base64.h"

namespace tarn {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of kAlphabet; -1 for anything outside it, which is how decoding rejects "=", "+",
// "/" and spaces.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string encode_base64url(std::string_view bytes) {
  std::string out;
  // The exact unpadded length: one byte needs 2 characters, two need 3, three need 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  // A trailing byte "f" (0x66) makes v 0x660000, whose top two sextets, 25 and 32, give "Zg".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    if (rest == 2) out += kAlphabet[v >> 6 & 63];
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out = encode_base64url(bytes);
  for (char& c : out) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (out.size() % 4 != 0) out += '=';
  return out;
}

Result<std::string> decode_base64url(std::string_view text) {
  // A final group of one character carries only six bits, less than a byte, so no encoding
  // produces such a length.
  if (text.size() % 4 == 1) return Error::plain("illegal base64 data: impossible length");
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int v = sextet(text[i]);
    if (v < 0) return Error::plain("illegal base64 data at input byte " + std::to_string(i));
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // High bits fall off the buffer as it shifts, but only the lowest bits+8 bits are read, so
      // that loss is harmless.
      out += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  return out;
}


}  // namespace tarn
