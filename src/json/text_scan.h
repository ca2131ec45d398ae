// Pieces of reading JSON text shared by the decoder (parse.h) and the
// readers that work on the text in place (raw_text.h), so that both turn
// the same text into the same strings and numbers.
#pragma once

#include <string>
#include <string_view>

namespace tarn::json {

// Bytes a number token is made of (the grammar then checks their order).
struct NumberBytes {
  bool in[256];
  constexpr NumberBytes() : in() {
    for (char c : {'-', '+', '.', 'e', 'E', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
      in[static_cast<unsigned char>(c)] = true;
    }
  }
};
inline constexpr NumberBytes kNumberBytes;
inline bool is_number_byte(char c) { return kNumberBytes.in[static_cast<unsigned char>(c)]; }

// Decodes the quoted text whose opening quote is at `p` into `out` and
// moves `p` past its closing quote; false when it is not a well-formed
// JSON string. Invalid UTF-8 and unpaired surrogates become U+FFFD.
bool decode_string(const char*& p, const char* end, std::string& out);

// What reading a valid string in place finds out at once.
struct StringScan {
  const char* after;  // past the closing quote
  bool as_is;         // the encoder writes its decoded text back byte for byte as it stands here
  bool escaped;       // it holds an escape, so its decoded text is not the text here
  // Not written as it stands only for its <, > and &, which the encoder
  // writes as \u003c, \u003e and \u0026 (everything else stands).
  bool only_html = false;
};

// Scans the valid string whose opening quote is at `p`, within `end`.
// Written as it stands are printable ASCII (but <, > and & when
// `escape_html`), valid UTF-8 other than U+2028 and U+2029, and the
// escapes the encoder itself writes (\" \\ \b \f \n \r \t).
StringScan scan_string(const char* p, const char* end, bool escape_html);

// The double a number token (already matched by the JSON number grammar)
// reads as. False when it does not fit one (a magnitude past the largest
// double); tiny magnitudes read as zero of their sign.
bool number_value(std::string_view token, double& out);

// The text the encoder writes for a number token when that is the token's
// own digits, trailing zeros of a fraction dropped (`1.50` is written
// `1.5`, `0.000` is written `0`); empty when it must be worked out from
// the double the token reads as.
std::string_view as_written_digits(std::string_view token);

}  // namespace tarn::json
