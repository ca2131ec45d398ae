/*
 * Prints the magnitude with two decimals, or four below one, strips trailing zeros from the
 * fraction, and groups the integer digits in threes. The minus sign is put back unless the text
 * rounded to "0".
 */
#include "view/number_text.h"

#include <cmath>
#include <cstdio>

namespace tarn::view {

namespace {

std::string grouped(std::string digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes before digit i when the digits left are a multiple of three: for "1264", n is
    // 4, so a comma lands before i = 1.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string number_text(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "∞" : "-∞");
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  const int decimals = magnitude >= 1 ? 2 : 4;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
  std::string text = buffer;
  std::string fraction;
  if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
    fraction = text.substr(dot + 1);
    text.resize(dot);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  std::string out = grouped(text);
  if (!fraction.empty()) out += "." + fraction;
  if (negative && out != "0") out = "-" + out;
  return out;
}

std::string signed_number_text(double value) {
  std::string text = number_text(value);
  if (text != "0" && text[0] != '-') text = "+" + text;
  return text;
}

}  // namespace tarn::view
