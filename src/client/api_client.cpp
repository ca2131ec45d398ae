/*
 * Implements the service client's authenticated JSON request, the identity headers that service
 * requests carry, the conversion of unsuccessful service answers into structured CommandErrors,
 * and form-encoded POSTs to the identity provider. request_json gets a token from access_token,
 * builds the request, tags it through identify and sends it with fetch over the transport. It then
 * either returns the body or passes the failure to service_error, which builds its record through
 * api_error. A 401 leads to one forced token refresh and a second attempt, unless TARN_TOKEN
 * supplies the token. encode_form gives the body that post_form sends.
 */
#include "client/api_client.h"

#include <algorithm>
#include <memory>

#include "client/command_error.h"
#include "client/failure_classes.h"
#include "credentials/system_store.h"
#include "json/parse.h"
#include "util/strings.h"
#include "util/url.h"

namespace tarn::client {

namespace {

// Answers longer than this are cut and flagged as truncated. The limit is 16 × 1,048,576 =
// 16,777,216 bytes.
constexpr std::size_t kJsonBodyLimit = 16 * kMiB;

}  // namespace

void ApiClient::identify(Headers& headers) const {
  headers.set("User-Agent", "tarn-cli/" + version);
  if (!invocation_id.empty()) headers.set("X-Tarn-Invocation-Id", invocation_id);
  // The label is worked out at most once per client. The first call that finds `command` unset,
  // with `describe_command` given, stores the result in the mutable member, so later requests
  // reuse it even though identify is const. An empty result is stored too, and the header is then
  // skipped.
  if (!command && describe_command) command = describe_command();
  if (command && !command->empty()) headers.set("X-Tarn-Command", *command);
}

// Without an environment, no TARN_TOKEN is seen, so request_json treats every token as
// refreshable.
std::string ApiClient::env_token() const { return env == nullptr ? std::string() : credentials::env_token(*env); }

Result<std::string> ApiClient::request_json(const ContextPtr& ctx, const std::string& method, const std::string& path) {
  // The token is fetched once, before any attempt. Without a session the call fails here and no
  // request is sent.
  auto token = access_token(ctx, false);
  if (!token) return token.error();
  // There are at most two attempts, and the second happens only after the first answered 401.
  for (int attempt = 0; attempt < 2; ++attempt) {
    HttpRequest request;
    request.method = method;
    // The path is appended to the host as given, so it must start with "/".
    request.url = host + path;
    request.timeout = kExchangeTimeout;
    request.headers.set("Accept", "application/json");
    request.headers.set("Authorization", "Bearer " + *token);
    identify(request.headers);
    auto response = fetch(*transport, ctx, request, kJsonBodyLimit);
    if (!response) return response.error();
    if (response->head.ok()) {
      // A body cut at the limit is never passed on, even if what was read parses.
      if (response->truncated || !json::valid(response->body)) return Error::plain("Tarn returned invalid JSON");
      return std::move(response->body);
    }
    // Only a stored session can be refreshed. With TARN_TOKEN set, a 401 goes straight to
    // service_error, and so does a 401 on the second attempt.
    if (response->head.status == 401 && attempt == 0 && env_token().empty()) {
      token = access_token(ctx, true);
      if (!token) return token.error();
      continue;
    }
    // PlainText makes the error's text "Tarn API <status line>: <trimmed body>" rather than the
    // record's message.
    return service_error(response->head, response->body, CommandLineReport::PlainText);
  }
  return Error::plain("Tarn API request was not attempted");  // not reached
}

Error service_error(const ResponseHead& head, std::string_view body, CommandLineReport report, bool write) {
  CommandError failure = api_error(head.status, body, head.headers);
  // This overrides whatever retryable value api_error derived from the status and code.
  if (write) failure.retryable = false;
  failure.command_line = report;
  // As a record, the Error's text is the record's message, for example "later" rather than the
  // full status line.
  if (report == CommandLineReport::Record) return to_error(std::move(failure));
  // For example, a 500 with body " boom\n" gives "Tarn API 500 Internal Server Error: boom".
  std::string text = "Tarn API " + head.status_line() + ": " + std::string(trim(body));
  return Error::with_detail(std::move(text), std::make_shared<const CommandError>(std::move(failure)));
}

CommandError api_error(int status, std::string_view body, const Headers& headers) {
  // These defaults come from the status and trimmed body, and they stand unless the JSON body
  // supplies strings that replace them.
  CommandError error(std::string(code_of_status(status)), std::string(trim(body)),
                     CommandErrorExtras().with_http_status(status).with_request_id(headers.get("X-Request-Id")));
  if (auto parsed = json::parse(body)) {
    // Any body that parses is kept, even one that is not an object, such as "[1,2]".
    error.details = *parsed;
    if (parsed->is_object()) {
      const json::Value* inner = parsed->find("error");
      if (inner != nullptr && inner->is_object()) {
        // A code that is not a string, such as 7, leaves the code derived from the status.
        if (const json::Value* inner_code = inner->find("code"); inner_code != nullptr && inner_code->is_string()) {
          error.code = std::string(inner_code->as_string());
        }
        if (const json::Value* message = inner->find("message"); message != nullptr && message->is_string()) {
          error.message = std::string(message->as_string());
        }
      } else if (inner != nullptr && inner->is_string()) {
        error.message = std::string(inner->as_string());
      }
    }
  }
  // The service's own code may say that a retry cannot help.
  error.retryable = retryable(status, error.code);
  // This applies only when the message is empty after trimming, so a redirect whose body has text
  // keeps that text. The ResponseHead is built only to render the status line.
  if (status >= 300 && status <= 399 && trim(error.message).empty()) {
    // A bare redirect (to a write, or to an event stream) still says what happened.
    ResponseHead head;
    head.status = status;
    error.message = "Tarn API " + head.status_line() + ": the service redirected the request, and redirects are not followed";
  }
  return error;
}

std::string encode_form(const FormFields& form) {
  // The fields are sorted in a copy, and the stable sort keeps fields with the same name in the
  // order given.
  FormFields sorted = form;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [name, value] : sorted) {
    if (!out.empty()) out += '&';
    out += escape_query(name);
    out += '=';
    out += escape_query(value);
  }
  return out;
}

// The endpoint is a full URL rather than a path on `host`, and no Authorization or identity header
// is added.
Result<HttpResponse> ApiClient::post_form(const ContextPtr& ctx, const std::string& endpoint, const FormFields& form,
                                          std::size_t limit, bool finish_once_sent) {
  HttpRequest request;
  request.method = "POST";
  request.url = endpoint;
  request.timeout = kExchangeTimeout;
  request.finish_once_sent = finish_once_sent;
  request.body = encode_form(form);
  request.headers.set("Content-Type", "application/x-www-form-urlencoded");
  request.headers.set("Accept", "application/json");
  return fetch(*transport, ctx, request, limit);
}

}  // namespace tarn::client
