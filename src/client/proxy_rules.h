// Which proxy a request goes through, decided from the environment the way
// Go programs decide it (net/http ProxyFromEnvironment):
// - HTTP_PROXY or http_proxy for http URLs, HTTPS_PROXY or https_proxy for
//   https URLs (the upper-case name first; an empty value counts as unset).
//   ALL_PROXY is not read.
// - A proxy written without a scheme, or with one other than http, https
//   and socks5, is read as "http://" followed by the text; its port
//   defaults to 80, 443 or 1080 by scheme. A value that still does not
//   parse is ignored.
// - Loopback hosts (localhost, 127.0.0.0/8, ::1) never go through a proxy.
// - NO_PROXY or no_proxy: comma-separated entries; "*" matches every host;
//   an IP address (optionally with a port, IPv6 in brackets) matches that
//   address; a CIDR network matches the addresses in it; a domain matches
//   itself and its subdomains, with a leading "." (or "*.") its subdomains
//   only; a ":port" suffix limits an entry to that port.
// - With REQUEST_METHOD set (a CGI program, whose HTTP_PROXY may come from
//   a request's "Proxy" header), an http URL fails rather than use the
//   HTTP proxy.
// Host names are compared without regard to letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/environment.h"
#include "util/error.h"
#include "util/ip_address.h"

namespace tarn::client {

struct Proxy {
  // For the HTTP library: scheme, credentials as written, host and port.
  std::string url;
  // For messages: scheme, host and port, never the credentials.
  std::string name;
};

class ProxyRules {
 public:
  // No proxy for anything.
  ProxyRules() = default;
  static ProxyRules from_environment(const Environment& env);

  // The proxy for a request to `url`, or none.
  Result<std::optional<Proxy>> proxy_for(std::string_view url) const;

 private:
  struct AddressEntry {
    IpAddress address;
    std::string port;  // empty: any
  };
  struct DomainEntry {
    std::string suffix;  // with its leading "."
    std::string port;    // empty: any
    bool matches_itself = false;  // written without a leading "."
  };
  bool bypass(const std::string& host, const std::string& port) const;

  std::optional<Proxy> http_;
  std::optional<Proxy> https_;
  bool cgi_ = false;
  bool bypass_all_ = false;
  std::vector<AddressEntry> addresses_;
  std::vector<IpNetwork> networks_;
  std::vector<DomainEntry> domains_;
};

}  // namespace tarn::client
