/*
 * Resolves a reference against an absolute base. split_reference cuts both texts into parts, and
 * resolve_reference takes each part of the target from the reference or from the base, depending
 * on which parts the reference has. The path is then cleaned with remove_dot_segments, after
 * merge_paths when it is relative, and the parts are joined again; nothing is decoded or validated
 * here.
 */
#include "util/url_reference.h"

#include <vector>

namespace tarn {

namespace {

// The has_ flags tell an absent part from an empty one: "a?" has an empty query and "a" has none,
// and only the former replaces the base's query.
struct Parts {
  std::string scheme;
  bool has_authority = false;
  std::string authority;
  std::string path;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;
};

bool scheme_char(char c, bool first) {
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The fragment is cut first and then the query, so a "?" inside a fragment stays there. A scheme
// is taken only when every byte before the first colon is a scheme byte and that colon comes
// before any slash: "g:h" has scheme "g", while "./a:b" and "1x:y" have none.
Parts split_reference(std::string_view s) {
  Parts p;
  if (std::size_t hash = s.find('#'); hash != std::string_view::npos) {
    p.has_fragment = true;
    p.fragment = std::string(s.substr(hash + 1));
    s = s.substr(0, hash);
  }
  if (std::size_t q = s.find('?'); q != std::string_view::npos) {
    p.has_query = true;
    p.query = std::string(s.substr(q + 1));
    s = s.substr(0, q);
  }
  std::size_t colon = s.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    bool ok = true;
    for (std::size_t i = 0; i < colon && ok; ++i) ok = scheme_char(s[i], i == 0);
    std::size_t slash = s.find('/');
    if (ok && (slash == std::string_view::npos || colon < slash)) {
      p.scheme = std::string(s.substr(0, colon));
      s = s.substr(colon + 1);
    }
  }
  if (s.substr(0, 2) == "//") {
    s = s.substr(2);
    std::size_t end = s.find('/');
    p.has_authority = true;
    p.authority = std::string(s.substr(0, end));
    s = end == std::string_view::npos ? std::string_view() : s.substr(end);
  }
  p.path = std::string(s);
  return p;
}

// Segments collect in out and each ".." pops the last one, so "/b/c/../g" gives "/b/g". A ".."
// with nothing to pop is dropped, which keeps "../../../g" at the root. Empty segments are kept,
// so "g/" stays "g/".
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  bool absolute = !path.empty() && path[0] == '/';
  std::size_t start = absolute ? 1 : 0;
  bool trailing = false;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool last = end == std::string_view::npos;
    if (segment == ".") {
      // A final "." or ".." still ends the path with a slash: "/b/c/." gives "/b/c/".
      trailing = last;
    } else if (segment == "..") {
      if (!out.empty()) out.pop_back();
      trailing = last;
    } else {
      out.push_back(segment);
      trailing = false;
    }
    if (last) break;
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  if (trailing && !out.empty()) result += '/';
  return result;
}

// With base path "/b/c/d;p" and reference "g", everything up to the base's last slash is kept:
// "/b/c/g".
std::string merge_paths(const Parts& base, std::string_view reference) {
  if (base.has_authority && base.path.empty()) return "/" + std::string(reference);
  std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(reference);
  return base.path.substr(0, slash + 1) + std::string(reference);
}

}  // namespace

Result<std::string> resolve_reference(std::string_view base_text, std::string_view reference) {
  Parts base = split_reference(base_text);
  if (base.scheme.empty()) return Error::plain("base URL is not absolute");
  Parts ref = split_reference(reference);
  Parts target;
  if (!ref.scheme.empty()) {
    target = ref;
    target.path = remove_dot_segments(ref.path);
  } else {
    target.scheme = base.scheme;
    if (ref.has_authority) {
      target.has_authority = true;
      target.authority = ref.authority;
      target.path = remove_dot_segments(ref.path);
      target.has_query = ref.has_query;
      target.query = ref.query;
    } else {
      target.has_authority = base.has_authority;
      target.authority = base.authority;
      // An empty reference path keeps the base's path and, unless the reference brings its own,
      // the base's query: "?y" gives "/b/c/d;p?y".
      if (ref.path.empty()) {
        target.path = base.path;
        target.has_query = ref.has_query || base.has_query;
        target.query = ref.has_query ? ref.query : base.query;
      } else {
        target.path = remove_dot_segments(ref.path[0] == '/' ? ref.path : merge_paths(base, ref.path));
        target.has_query = ref.has_query;
        target.query = ref.query;
      }
    }
    target.has_fragment = ref.has_fragment;
    target.fragment = ref.fragment;
  }
  std::string out = target.scheme + ":";
  if (target.has_authority) out += "//" + target.authority;
  out += target.path;
  if (target.has_query) out += "?" + target.query;
  if (target.has_fragment) out += "#" + target.fragment;
  return out;
}

}  // namespace tarn
