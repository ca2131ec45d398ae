/*
 * Parses URL text into a Url by peeling parts off in turn. Control characters are refused, the
 * fragment after the first '#' is cut and unescaped, and a leading scheme is lower-cased. The
 * query after the first '?' is kept raw, and an authority after '//' passes check_host before the
 * rest is unescaped as the path. hostname and port split the stored host again, and escape
 * percent-encodes path segments and query values.
 */
#include "util/url.h"

#include "util/quote.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool valid_optional_port(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  // A lone colon with no digits is accepted, so "host:" passes.
  for (char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Bytes a host may hold as written (letters, digits and the punctuation of
// registered names, IP literals and ports); anything else is refused.
bool host_byte_ok(unsigned char c) {
  // Bytes of 0x80 and above pass as written, so non-ASCII host names are not checked here.
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=': case ':': case '[': case ']': case '<': case '>': case '"':
    case '%':
      return true;
    default:
      return false;
  }
}

Error check_host(std::string_view host) {
  std::string_view rest;
  // A bracketed IP literal may hold colons, so its port is looked for only after the closing
  // bracket; otherwise the last colon starts the port, as in example.org:8080.
  if (!host.empty() && host[0] == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return Error::plain("missing ']' in host");
    rest = host.substr(close + 1);
    if (!valid_optional_port(rest)) return Error::plain("invalid port " + quote(rest) + " after host");
  } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    rest = host.substr(colon);
    if (!valid_optional_port(rest)) return Error::plain("invalid port " + quote(rest) + " after host");
  }
  for (std::size_t i = 0; i < host.size(); ++i) {
    auto c = static_cast<unsigned char>(host[i]);
    if (!host_byte_ok(c)) return Error::plain("invalid character " + quote(host.substr(i, 1)) + " in host name");
    // A '%' needs two hex digits inside the host, so "%2" at the end is refused.
    if (c == '%' && (i + 2 >= host.size() || !is_hex(host[i + 1]) || !is_hex(host[i + 2]))) {
      return Error::plain("invalid URL escape " + quote(host.substr(i, 3)));
    }
  }
  return {};
}

}  // namespace

Result<std::string> unescape(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Both digits of the escape must lie inside s: "%4" at the end fails, and the message quotes
      // up to three bytes from the '%'.
      if (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2])) {
        return Error::plain("invalid URL escape " + quote(s.substr(i, 3)));
      }
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

Result<Url> parse_url(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return Error::plain("invalid control character in URL");
  }
  Url url;
  std::string_view rest = text;
  // The fragment is cut first, so a '?' or '/' after '#' belongs to it.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    TRY_ASSIGN(url.fragment, unescape(rest.substr(hash + 1), false));
    rest = rest.substr(0, hash);
  }
  // The scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // A digit, '+', '-' or '.' may not start the scheme; the scan stops at the first other byte,
    // and only a ':' there ends a scheme, so "a/b:c" has none.
    if (letter || (other && i > 0)) continue;
    if (c == ':') {
      if (i == 0) return Error::plain("missing protocol scheme");
      url.scheme = to_lower_ascii(rest.substr(0, i));
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (std::size_t q = rest.find('?'); q != std::string_view::npos) {
    url.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  // A scheme followed by anything but '/' marks the URL opaque, as in "mailto:x", and returns
  // before host and path are filled.
  if (!url.scheme.empty() && (rest.empty() || rest[0] != '/')) {
    url.opaque = true;
    return url;
  }
  if (starts_with(rest, "//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // Only the part after the last '@' is the host; the user information is dropped and only its
    // presence is recorded.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      url.has_user = true;
      authority = authority.substr(at + 1);
    }
    TRY(check_host(authority));
    url.host = std::string(authority);
  }
  TRY_ASSIGN(url.path, unescape(rest, false));
  return url;
}

std::string Url::hostname() const {
  std::string_view h = host;
  if (!h.empty() && h[0] == '[') {
    std::size_t close = h.find(']');
    // For "[::1]:80" this gives "::1"; a missing ']' keeps everything after '['.
    return std::string(h.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  if (std::size_t colon = h.rfind(':'); colon != std::string_view::npos) h = h.substr(0, colon);
  return std::string(h);
}

std::string Url::port() const {
  std::string_view h = host;
  std::size_t from = 0;
  // The colon is searched for after the closing bracket, so "[::1]:80" gives "80" and "[::1]"
  // gives an empty string.
  if (!h.empty() && h[0] == '[') from = h.find(']');
  if (from == std::string_view::npos) return {};
  std::size_t colon = h.find(':', from);
  return colon == std::string_view::npos ? std::string() : std::string(h.substr(colon + 1));
}

namespace {

std::string escape(std::string_view s, bool query) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~';
    // "," and ";" are escaped too: some servers split path segments at them.
    bool segment_safe = !query && (c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@');
    // Query escaping turns space into '+' and also escapes the segment-safe punctuation; both
    // modes escape '/', so "a b/c" becomes "a%20b%2Fc" in a path and "a+b%2Fc" in a query.
    if (unreserved || segment_safe) {
      out += static_cast<char>(c);
    } else if (query && c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string escape_path_segment(std::string_view s) { return escape(s, false); }
std::string escape_query(std::string_view s) { return escape(s, true); }

}  // namespace tarn
