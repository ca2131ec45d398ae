#include <chrono>

#include "client/api_client.h"
#include "client/failure_classes.h"
#include "json/fields.h"
#include "json/parse.h"
#include "util/strings.h"
#include "util/try.h"
#include "util/url.h"

namespace tarn::client {

namespace {

constexpr std::size_t kTokenBodyLimit = 2 * kMiB;

Result<TokenResponse> decode_token_response(std::string_view body) {
  TRY_ASSIGN(auto value, json::parse(body));
  TokenResponse out;
  const char* type = "tokenResponse";
  TRY(json::expect_object(value, type));
  if (!value.is_object()) return out;
  TRY(json::read_string(value, "access_token", type, out.access_token));
  TRY(json::read_string(value, "refresh_token", type, out.refresh_token));
  TRY(json::read_string(value, "organization_id", type, out.organization_id));
  if (const json::Value* user = value.find("user")) out.user = *user;
  TRY(json::read_string(value, "error", type, out.error));
  TRY(json::read_string(value, "error_description", type, out.error_description));
  return out;
}

}  // namespace

TokenExchange ApiClient::exchange_token_once(const ContextPtr& ctx, const std::string& endpoint,
                                             const FormFields& form) {
  TokenExchange result;
  if (auto url = parse_url(endpoint); !url || url->host.empty()) {
    result.error = url ? Error::plain("invalid token endpoint") : url.error();
    return result;
  }
  // A transport that cannot send at all would only fail again.
  if (Error missing = transport->ready()) {
    result.error = std::move(missing);
    return result;
  }
  auto response = post_form(ctx, endpoint, form, kTokenBodyLimit, /*finish_once_sent=*/true);
  if (!response) {
    result.retryable = true;
    result.error = response.error();
    return result;
  }
  const int status = response->head.status;
  auto decoded = decode_token_response(response->body);
  if (!decoded) {
    result.retryable = status >= 500;
    result.error = decoded.error().wrap("decode token response");
    return result;
  }
  result.response = std::move(*decoded);
  const TokenResponse& tokens = *result.response;
  if (response->head.ok() && !trim(tokens.access_token).empty()) return result;
  std::string reason = first_non_empty({tokens.error_description, tokens.error});
  if (reason.empty()) reason = response->head.status_line();
  result.retryable = retryable_status(status);
  result.error = Error::plain("authentication failed: " + reason);
  return result;
}

Result<TokenResponse> ApiClient::exchange_token_with_retry(const ContextPtr& ctx, const std::string& endpoint,
                                                           const FormFields& form) {
  using std::chrono::milliseconds;
  if (clock == nullptr) return Error::plain("the service client has no clock");
  const milliseconds waits[] = {milliseconds(250), milliseconds(500)};
  Error last;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      TRY(clock->sleep_for(ctx, waits[attempt - 1]));
    }
    TokenExchange exchange = exchange_token_once(ctx, endpoint, form);
    if (!exchange.error) return std::move(*exchange.response);
    if (!exchange.retryable) return exchange.error;
    last = exchange.error;
  }
  return last;
}

}  // namespace tarn::client
