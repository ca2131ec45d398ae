/*
 * Handles the run's host: pulling `--host` out of the command words, and checking a host URL to
 * reduce it to its scheme and authority.
 */
#include "config/host.h"

#include "util/strings.h"
#include "util/url.h"

namespace tarn::config {

// A later `--host` overwrites an earlier one, and "--" does not stop the scan. All other words
// keep their order.
Result<ExtractedHost> extract_host(const std::vector<std::string>& words) {
  ExtractedHost out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--host") {
      if (i + 1 >= words.size()) return Error::plain("--host requires a value");
      // The next word is taken as the value even if it looks like an option, such as "--json".
      out.value = words[++i];
    } else if (starts_with(w, "--host=")) {
      // 7 is the length of "--host="; an empty remainder sets an empty value.
      out.value = w.substr(7);
    } else {
      out.words.push_back(w);
    }
  }
  return out;
}

Result<std::string> normalize_host(const std::string& text, const std::string& default_host) {
  std::string candidate(trim(text));
  if (candidate.empty()) candidate = default_host;
  auto url = parse_url(candidate);
  const Error invalid = Error::plain("invalid Tarn host");
  // Any user info, query or fragment, or a missing host, gives the same "invalid" message. A bare
  // "?" leaves the query empty and is accepted.
  if (!url || url->host.empty() || url->has_user || !url->query.empty() || !url->fragment.empty()) return invalid;
  if (!url->path.empty() && url->path != "/") return Error::plain("Tarn host must not include a path");
  std::string name = to_lower_ascii(trim(url->hostname()));
  bool local = name == "localhost" || name == "127.0.0.1" || name == "::1";
  if (url->scheme != "https" && !(url->scheme == "http" && local)) {
    return Error::plain("Tarn host must use HTTPS (HTTP is allowed only for localhost)");
  }
  // The path (at most "/") is dropped. The host part keeps its original case and any port.
  return url->scheme + "://" + url->host;
}

}  // namespace tarn::config
