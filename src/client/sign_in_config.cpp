#include "client/api_client.h"
#include "client/command_error.h"
#include "json/fields.h"
#include "json/parse.h"
#include "util/strings.h"
#include "util/try.h"
#include "util/url.h"

namespace tarn::client {

Result<PublicCliConfig> ApiClient::public_config(const ContextPtr& ctx) {
  HttpRequest request;
  request.url = host + "/api/cli/config";
  request.timeout = kExchangeTimeout;
  request.headers.set("Accept", "application/json");
  TRY_ASSIGN(auto response, fetch(*transport, ctx, request, kMiB));
  if (response.head.status != 200) return service_error(response.head, response.body, CommandLineReport::PlainText);

  TRY_ASSIGN(auto value, json::parse(response.body));
  PublicCliConfig config;
  const char* type = "publicCLIConfig";
  TRY(json::expect_object(value, type));
  if (value.is_object()) {
    TRY(json::read_string(value, "contract", type, config.contract));
    TRY(json::read_string(value, "workos_client_id", type, config.workos_client_id));
    TRY(json::read_string(value, "device_authorization_endpoint", type, config.device_authorization_endpoint));
    TRY(json::read_string(value, "token_endpoint", type, config.token_endpoint));
  }
  if (config.contract != "tarn.cli.v1" || trim(config.workos_client_id).empty()) {
    return Error::plain("Tarn returned an incomplete CLI authentication configuration");
  }
  if (!auth_endpoint_allowed(config.token_endpoint) || !auth_endpoint_allowed(config.device_authorization_endpoint)) {
    return Error::plain("Tarn returned an untrusted authentication endpoint");
  }
  return config;
}

bool ApiClient::auth_endpoint_allowed(std::string_view endpoint) const {
  auto url = parse_url(endpoint);
  if (!url || url->has_user || !url->query.empty() || !url->fragment.empty()) return false;
  if (url->scheme == "https" && url->host == identity_api_host) {
    return url->path == "/user_management/authenticate" || url->path == "/user_management/authorize/device";
  }
  // Local development: a plain-HTTP service on this machine may name
  // endpoints on itself, and only there.
  auto run = parse_url(host);
  if (!run || run->scheme != "http" || url->scheme != "http" || url->host != run->host) return false;
  std::string name = run->hostname();
  return name == "127.0.0.1" || name == "localhost" || name == "::1";
}

}  // namespace tarn::client
