#include "client/proxy_rules.h"

#include "util/strings.h"
#include "util/url.h"

namespace tarn::client {

namespace {

std::string default_port(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  if (scheme == "socks5" || scheme == "socks5h") return "1080";
  return {};
}

bool proxy_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "socks5" || scheme == "socks5h";
}

// One reading of a proxy value: "scheme://[credentials@]host[:port][/...]".
std::optional<Proxy> read_proxy(std::string_view text) {
  auto url = parse_url(text);
  if (!url || !proxy_scheme(url->scheme) || url->opaque || url->hostname().empty()) return std::nullopt;
  std::string credentials;
  if (url->has_user) {
    std::string_view authority = text.substr(text.find("//") + 2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    credentials = std::string(authority.substr(0, authority.rfind('@') + 1));
  }
  // The host as written, brackets and all, without the port.
  const std::string host = starts_with(url->host, "[") ? url->host.substr(0, url->host.find(']') + 1)
                                                      : url->host.substr(0, url->host.rfind(':'));
  std::string port = url->port();
  if (port.empty()) port = default_port(url->scheme);
  // Host names are sent to a SOCKS proxy to resolve, as Go's dialer does.
  const std::string scheme = url->scheme == "socks5" ? "socks5h" : url->scheme;
  return Proxy{scheme + "://" + credentials + host + ":" + port, url->scheme + "://" + host + ":" + port};
}

// A proxy value as Go reads it: as written when it names one of the
// proxy schemes, else as "http://" followed by the text.
std::optional<Proxy> parse_proxy(const std::string& value) {
  if (value.empty()) return std::nullopt;
  if (auto proxy = read_proxy(value)) return proxy;
  return read_proxy("http://" + value);
}

// The first of the variables that is set and not empty.
std::string first_set(const Environment& env, std::string_view upper, std::string_view lower) {
  std::string value = env.value(upper);
  return value.empty() ? env.value(lower) : value;
}

// "host:port", "[v6]:port", or a bare host; false when `text` is not of the
// first two forms.
bool split_host_port(std::string_view text, std::string& host, std::string& port) {
  if (starts_with(text, "[")) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = std::string(text.substr(1, close - 1));
    port = std::string(text.substr(close + 2));
    return port.find_first_of("[]:") == std::string::npos;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return false;
  host = std::string(text.substr(0, colon));
  port = std::string(text.substr(colon + 1));
  return host.find_first_of("[]") == std::string::npos;
}

}  // namespace

ProxyRules ProxyRules::from_environment(const Environment& env) {
  ProxyRules rules;
  rules.http_ = parse_proxy(first_set(env, "HTTP_PROXY", "http_proxy"));
  rules.https_ = parse_proxy(first_set(env, "HTTPS_PROXY", "https_proxy"));
  rules.cgi_ = !env.value("REQUEST_METHOD").empty();
  for (const std::string& raw : split(first_set(env, "NO_PROXY", "no_proxy"), ",")) {
    const std::string entry = to_lower_ascii(trim(raw));
    if (entry.empty()) continue;
    if (entry == "*") {
      rules.bypass_all_ = true;
      break;
    }
    if (auto network = IpNetwork::parse(entry)) {
      rules.networks_.push_back(*network);
      continue;
    }
    std::string host;
    std::string port;
    if (!split_host_port(entry, host, port)) {
      host = entry;
      port.clear();
    } else if (host.empty()) {
      continue;  // ":port" alone names no host
    }
    if (auto address = IpAddress::parse(host)) {
      rules.addresses_.push_back({*address, port});
      continue;
    }
    if (host.empty()) continue;
    if (starts_with(host, "*.")) host.erase(0, 1);
    const bool itself = host[0] != '.';
    rules.domains_.push_back({itself ? "." + host : host, port, itself});
  }
  return rules;
}

bool ProxyRules::bypass(const std::string& host, const std::string& port) const {
  if (host == "localhost") return true;
  const auto address = IpAddress::parse(host);
  if (address && address->is_loopback()) return true;
  if (bypass_all_) return true;
  auto port_matches = [&](const std::string& wanted) { return wanted.empty() || wanted == port; };
  if (address) {
    for (const AddressEntry& entry : addresses_) {
      if (entry.address == *address && port_matches(entry.port)) return true;
    }
    for (const IpNetwork& network : networks_) {
      if (network.contains(*address)) return true;
    }
  }
  for (const DomainEntry& entry : domains_) {
    const bool under = host.size() >= entry.suffix.size() &&
                       host.compare(host.size() - entry.suffix.size(), entry.suffix.size(), entry.suffix) == 0;
    const bool itself = entry.matches_itself && host == std::string_view(entry.suffix).substr(1);
    if ((under || itself) && port_matches(entry.port)) return true;
  }
  return false;
}

Result<std::optional<Proxy>> ProxyRules::proxy_for(std::string_view url) const {
  auto parsed = parse_url(url);
  if (!parsed) return std::optional<Proxy>();
  const std::optional<Proxy>* proxy = nullptr;
  if (parsed->scheme == "https") {
    proxy = &https_;
  } else if (parsed->scheme == "http") {
    proxy = &http_;
    if (*proxy && cgi_) {
      return Error::plain("refusing to use HTTP_PROXY value in CGI environment; see golang.org/s/cgihttpproxy");
    }
  }
  if (proxy == nullptr || !*proxy) return std::optional<Proxy>();
  std::string port = parsed->port();
  if (port.empty()) port = default_port(parsed->scheme);
  if (bypass(to_lower_ascii(parsed->hostname()), port)) return std::optional<Proxy>();
  return *proxy;
}

}  // namespace tarn::client
