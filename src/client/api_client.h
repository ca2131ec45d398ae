// The run's service client: who is calling, which run, which command; the
// authenticated JSON request; sessions and their refresh at the identity
// provider.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/http.h"
#include "client/operation_request.h"
#include "client/transport.h"
#include "credentials/store.h"
#include "json/value.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/environment.h"
#include "util/error.h"
#include "util/progress.h"
#include "util/writer.h"

namespace tarn {
struct CommandError;
enum class CommandLineReport;
}  // namespace tarn

namespace tarn::client {

inline constexpr std::size_t kMiB = 1024 * 1024;
// Every exchange of the run's HTTP client, from connecting to the last
// byte of the body.
inline constexpr std::chrono::seconds kExchangeTimeout{30};
// An access token is refreshed once it is valid for this long or less.
inline constexpr std::chrono::seconds kTokenValidityMargin{90};

// Form fields of a request to the identity provider, in the order given
// (they are sent sorted by name).
using FormFields = std::vector<std::pair<std::string, std::string>>;

// The public sign-in configuration the service announces.
struct PublicCliConfig {
  std::string contract;
  std::string workos_client_id;
  std::string device_authorization_endpoint;
  std::string token_endpoint;
};

// The identity provider's token endpoint answer.
struct TokenResponse {
  std::string access_token;
  std::string refresh_token;
  std::string organization_id;
  std::optional<json::Value> user;
  std::string error;
  std::string error_description;
};

// One token exchange: the decoded answer whenever the body decoded (also on
// failure, so that sign-in can read its error code), whether a failure may
// pass on a retry, and the failure.
struct TokenExchange {
  std::optional<TokenResponse> response;
  bool retryable = false;
  Error error;
};

struct ApiClient {
  std::string invocation_id;  // a fresh version-4 UUID per process
  // The command label of the run (X-Tarn-Command). Working it out reads
  // every operation name, so a run may instead give `describe_command`,
  // which the first request that sends the label calls; local commands
  // then never pay for it.
  mutable std::optional<std::string> command;
  std::function<std::string()> describe_command;
  std::string host;           // the normalised service host
  Transport* transport = nullptr;  // the run's HTTP client
  credentials::CredentialStore* store = nullptr;
  const Environment* env = nullptr;
  // The run's clock: when an access token counts as expired, and the waits
  // between attempts of a token exchange. A client without one fails there.
  const Clock* clock = nullptr;
  std::string version;  // the program's version, which ends the User-Agent
  // The identity provider's API host that sign-in endpoints must name.
  std::string identity_api_host;
  // The status line of long work (paging); null for none.
  Progress* progress = nullptr;

  // Sets User-Agent, X-Tarn-Invocation-Id and X-Tarn-Command.
  void identify(Headers& headers) const;

  // An authenticated request without a body to `host` + `path` that must
  // answer JSON; retried once after a 401 with a refreshed token (never
  // with TARN_TOKEN). Gives the body. A service failure is structured, and
  // the command line reports it as plain text.
  Result<std::string> request_json(const ContextPtr& ctx, const std::string& method, const std::string& path);

  // The generic request of the operation runner, without an overall time
  // limit (the context's deadline governs). Service failures are
  // structured errors; a write whose outcome is uncertain is
  // "outcome_unknown"; a GET redirected to an https page gives a handoff
  // document; with `output_path`, a successful answer that is not JSON is
  // streamed to that new file. Only a GET is retried, once, after a 401.
  Result<ExecuteResponse> execute(const ContextPtr& ctx, const OperationRequest& request,
                                  const std::string& output_path = {});

  // Every page of one of the pageable list routes, merged into one compact
  // JSON document; the total is checked between pages. With `max_bytes`,
  // gathering stops at the first item that would take the items' compact
  // JSON past it, and no further page is fetched; the merged document's
  // "pagination" then says where it stopped and how to go on (0: no cap).
  Result<std::string> all_pages(const ContextPtr& ctx, const std::string& path, std::size_t max_bytes = 0);

  // Reads a server-sent event stream and writes each event to `out` as one
  // JSON line as it arrives. A GET cut by the end of `ctx` ends with a
  // "stream_end" line and succeeds; any other method then fails with
  // "outcome_unknown".
  Error stream(const ContextPtr& ctx, const OperationRequest& request, Writer& out);

  // The HTTP request of an operation: its path on `host`, its headers and
  // body, the bearer token, `accept`, the identity headers, and no time
  // limit of its own (only the context's deadline applies).
  HttpRequest operation_request(const OperationRequest& request, const std::string& token,
                                std::string_view accept) const;

  // A usable access token: the stored one while it is valid for more than
  // the margin, else a refreshed one. `force` refreshes regardless.
  Result<std::string> access_token(const ContextPtr& ctx, bool force);

  // The sign-in configuration, fetched anew on every call.
  Result<PublicCliConfig> public_config(const ContextPtr& ctx);
  bool auth_endpoint_allowed(std::string_view endpoint) const;

  // A token endpoint answer may carry a rotated refresh token, the only
  // copy of the session: once the request is sent, the exchange runs to its
  // end even when `ctx` ends meanwhile. The caller saves what it got and
  // then honours the end of `ctx`.
  TokenExchange exchange_token_once(const ContextPtr& ctx, const std::string& endpoint, const FormFields& form);
  // Up to three attempts, waiting 250 ms and 500 ms between them; only
  // retryable failures are retried.
  Result<TokenResponse> exchange_token_with_retry(const ContextPtr& ctx, const std::string& endpoint,
                                                  const FormFields& form);

  // A POST of `form` to an identity provider endpoint, without identity
  // headers or token. Reads at most `limit` bytes of the answer. With
  // `finish_once_sent`, the end of `ctx` no longer stops the exchange once
  // the request may have reached the provider (its own time limit does).
  Result<HttpResponse> post_form(const ContextPtr& ctx, const std::string& endpoint, const FormFields& form,
                                 std::size_t limit, bool finish_once_sent = false);

  // TARN_TOKEN, trimmed; empty when unset.
  std::string env_token() const;
};

// The one way an unsuccessful service answer becomes an error: the
// structured failure of api_error, whose text is "Tarn API <status line>:
// <trimmed body>" when the command line reports it as `PlainText`, else its
// message. A `write` is never repeated automatically, so it is never
// reported as retryable.
Error service_error(const ResponseHead& head, std::string_view body, CommandLineReport report, bool write = false);

// The structured failure of an unsuccessful service response.
CommandError api_error(int status, std::string_view body, const Headers& headers);

// Whether `token` is a JWT whose exp claim lies more than `margin` after
// `now`. The signature is not checked.
bool access_token_valid_for(std::string_view token, std::chrono::seconds margin,
                            std::chrono::system_clock::time_point now);

// The form body: fields sorted by name, names and values form-encoded.
std::string encode_form(const FormFields& form);

}  // namespace tarn::client
