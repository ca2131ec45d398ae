// Building blocks shared by the SVG renderers: text escaping, the number
// formats of the drawing (printf-style, with Go's shortest %g), colours, and
// the document frame.
#pragma once

#include <string>
#include <string_view>

namespace tarn::charts {

// Appends `s` escaped for element content and attribute values: & ' < > "
// become &amp; &#39; &lt; &gt; &#34;. Characters that XML does not allow
// (control characters other than tab, newline and carriage return, invalid
// UTF-8, U+FFFE and U+FFFF) become U+FFFD so the document stays well-formed.
void AppendEscaped(std::string& out, std::string_view s);
std::string Escaped(std::string_view s);

// printf "%.<decimals>f", e.g. Fixed(2.25, 1) == "2.2".
std::string Fixed(double v, int decimals);
// printf "%.3g": three significant digits, exponent form below 1e-4 and from
// 1e3, trailing zeros dropped (1500 -> "1.5e+03", 250 -> "250").
std::string ThreeDigits(double v);
// Go's "%g": the shortest text that reads back to `v`, exponent form below
// 1e-4 and from 1e6 (1234567 -> "1.234567e+06", 123456 -> "123456").
std::string Shortest(double v);

// "#rrggbb" in lower case; each channel is cut toward zero and limited to 0..255.
std::string HexColour(double red, double green, double blue);

// The document start shared by every chart: root element, title, background
// and the group carrying the default font and text colour.
void AppendDocumentHead(std::string& out, std::string_view title, int width, int height);

}  // namespace tarn::charts
