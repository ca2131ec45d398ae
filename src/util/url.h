// A strict URL splitter for absolute URLs typed by users: it accepts what a
// browser-grade parser accepts for scheme://user@host:port/path?query#frag
// and rejects control characters, bad escapes, bad ports and bad host bytes.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

struct Url {
  std::string scheme;  // lower case; empty when the text has none
  bool has_user = false;
  std::string host;    // host and optional port, as written ("[::1]:8080")
  std::string path;    // decoded
  std::string query;   // raw, without "?"
  std::string fragment;  // decoded, without "#"
  bool opaque = false;   // "scheme:rest" without "//"

  // The host without port and without IPv6 brackets.
  std::string hostname() const;
  std::string port() const;
};

Result<Url> parse_url(std::string_view text);

// Percent-encodes a path segment: letters, digits and - _ . ~ $ & + : = @
// stay, every other byte becomes %XX.
std::string escape_path_segment(std::string_view s);
// Percent-encodes a query key or value ("+" for blanks).
std::string escape_query(std::string_view s);
// Decodes %XX escapes; fails on malformed ones.
Result<std::string> unescape(std::string_view s, bool plus_is_space);

}  // namespace tarn
