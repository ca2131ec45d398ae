// Who may reach the agent server over HTTP. It listens on a loopback
// address only, and even so a web page the user opens could reach it
// through a name of its own that resolves to 127.0.0.1 (DNS rebinding), or
// send requests from its origin: so every request must name a loopback host
// in Host, come from no origin or a loopback one, and carry the secret the
// server printed when it started.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mcp/http_request.h"

namespace tarn::mcp {

// The path of the endpoint; the secret may also follow it ("/mcp/<secret>")
// for clients that take only an address.
inline constexpr std::string_view kEndpointPath = "/mcp";

// "localhost", an address of 127.0.0.0/8, or "[::1]", each with an optional
// port; names are compared without regard to case.
bool is_loopback_host(std::string_view host);

// "http://" or "https://" followed by a loopback host (and nothing more).
bool is_loopback_origin(std::string_view origin);

// Compares in time that does not depend on where the texts differ.
bool same_secret(std::string_view given, std::string_view secret);

struct HttpRefusal {
  int status = 0;
  std::string message;
};

// Why `request` may not reach the server, checked in this order: its Host
// (403), its Origin (403), its path (404), its secret (401).
std::optional<HttpRefusal> refuse(const HttpRequest& request, std::string_view secret);

}  // namespace tarn::mcp
