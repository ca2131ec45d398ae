// A byte-at-a-time JSON syntax checker whose messages name the offending
// character and where it stood, e.g. "invalid character '}' after object
// key". The fast parser reports only that a document is bad; this one is
// run on the error path to say why.
#pragma once

#include <string>
#include <string_view>

namespace tarn::json {

// The first syntax error of `text`, or an empty string when it is valid.
std::string syntax_error(std::string_view text);

// A byte quoted the way the messages show it: 'x', '\n', '\x01'.
std::string quote_char(unsigned char c);

}  // namespace tarn::json
