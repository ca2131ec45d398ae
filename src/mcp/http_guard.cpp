#include "mcp/http_guard.h"

#include "util/ip_address.h"
#include "util/strings.h"

namespace tarn::mcp {

namespace {

bool all_digits(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  std::string_view name = host;
  if (!name.empty() && name.front() == '[') {
    std::size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view rest = name.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !all_digits(rest.substr(1)))) return false;
    return name.substr(1, close - 1) == "::1";
  }
  if (std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
    if (!all_digits(name.substr(colon + 1))) return false;
    name = name.substr(0, colon);
  }
  if (same_name(name, "localhost")) return true;
  auto address = IpAddress::parse(name);
  return address && address->is_v4() && address->is_loopback();
}

bool is_loopback_origin(std::string_view origin) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (origin.size() > scheme.size() && same_name(origin.substr(0, scheme.size()), scheme)) {
      std::string_view host = origin.substr(scheme.size());
      return host.find('/') == std::string_view::npos && is_loopback_host(host);
    }
  }
  return false;
}

bool same_secret(std::string_view given, std::string_view secret) {
  unsigned char differ = given.size() == secret.size() ? 0 : 1;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    differ |= static_cast<unsigned char>(secret[i] ^ (i < given.size() ? given[i] : 0));
  }
  return differ == 0 && !secret.empty();
}

std::optional<HttpRefusal> refuse(const HttpRequest& request, std::string_view secret) {
  const std::string* host = request.header("host");
  if (host == nullptr || !is_loopback_host(*host)) {
    return HttpRefusal{403, "the Host header must name this machine's loopback address (localhost, 127.0.0.1 or [::1])"};
  }
  if (const std::string* origin = request.header("origin"); origin != nullptr && !is_loopback_origin(*origin)) {
    return HttpRefusal{403, "requests from the origin " + *origin + " are not accepted"};
  }
  std::string_view path = request.path();
  std::string_view given;
  if (path == kEndpointPath) {
    if (const std::string* authorization = request.header("authorization")) {
      std::string_view value = *authorization;
      if (value.size() > 7 && same_name(value.substr(0, 7), "bearer ")) given = trim(value.substr(7));
    }
  } else if (starts_with(path, std::string(kEndpointPath) + "/")) {
    given = path.substr(kEndpointPath.size() + 1);
  } else {
    return HttpRefusal{404, "the endpoint is " + std::string(kEndpointPath)};
  }
  if (!same_secret(given, secret)) {
    return HttpRefusal{401, "send the secret tarn mcp printed when it started, as \"Authorization: Bearer <secret>\""};
  }
  return std::nullopt;
}

}  // namespace tarn::mcp
