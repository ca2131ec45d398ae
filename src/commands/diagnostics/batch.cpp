/*
 * Runs the diagnostic batch: it checks the host, the budgets and every path up front, then sends
 * one GET per path, in order, with a token that is already valid. The transport comes from the
 * run's client, rebuilt on narrower curl options when it is a curl one. Each response is read into
 * a CaptureSink capped one byte past the body limit. judge_response then turns the response into a
 * receipt, accepting or rejecting it, and charges accepted elements against the row budget. Any
 * failure ends the batch through `stop`, which keeps the receipts gathered so far beside the
 * error.
 */
#include "commands/diagnostics/batch.h"

#include <memory>
#include <optional>

#include "client/command_error.h"
#include "client/api_client.h"
#include "client/curl_on_first_use.h"
#include "client/curl_transport.h"
#include "commands/diagnostics/path.h"
#include "commands/diagnostics/rows.h"
#include "json/parse.h"
#include "util/crypto_library.h"
#include "util/sha256.h"
#include "util/url.h"
#include "util/utf8.h"

namespace tarn::commands {

namespace {


// A plain error, not a command error; every deadline check in the batch ends with it.
Error deadline_exceeded() { return Error::plain("diagnostic deadline exceeded"); }

// Walks the text one sequence at a time; a length of 0 marks an invalid sequence, and empty text
// counts as valid.
bool valid_utf8(std::string_view text) {
  while (!text.empty()) {
    std::size_t n = utf8::sequence_length(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

// Keeps the response head and at most `limit` bytes of the body, noting
// whether the head arrived before any failure.
class CaptureSink final : public client::ResponseSink {
 public:
  // The batch passes kMaxDiagnosticBody + 1, so a body one byte over the cap is still seen as over
  // it.
  explicit CaptureSink(std::size_t limit) : limit_(limit) {}

  bool on_head(const client::ResponseHead& head) override {
    head_ = head;
    has_head_ = true;
    return true;
  }
  // Keeps what fits and asks to continue only while room is left after this chunk. With limit
  // 1048577, a 1048576-byte chunk returns true, but a 1048577-byte chunk fills the room and
  // returns false.
  bool on_body(std::string_view chunk) override {
    std::size_t room = limit_ - body_.size();
    body_.append(chunk.substr(0, room));
    return chunk.size() < room;
  }

  bool has_head() const { return has_head_; }
  const client::ResponseHead& head() const { return head_; }
  const std::string& body() const { return body_; }

 private:
  std::size_t limit_;
  bool has_head_ = false;
  client::ResponseHead head_;
  std::string body_;
};

// What ends a receipt whose response arrived; empty when it was accepted.
// Accepting a body records it and adds its elements to `used`.
std::string judge_response(DiagnosticReceipt& receipt, const CaptureSink& sink, bool read_failed,
                           const ContextPtr& ctx, long long remaining_rows, long long& used) {
  const int status = receipt.status;
  const std::string& body = sink.body();
  std::string error;
  // The checks run in this order, and the first match wins, so a body cut short or timed out is
  // never judged on its size or contents.
  if (read_failed || ctx->done()) {
    error = "diagnostic body read failed or deadline exceeded";
  } else if (body.size() > kMaxDiagnosticBody) {
    error = "diagnostic response exceeds 1 MiB";
  } else if (status >= 300 && status <= 399) {
    error = "diagnostic redirect rejected";
  } else if (!valid_utf8(body) || !json::valid(body)) {
    error = "diagnostic response is not UTF-8 JSON";
  } else if (auto count = diagnostic_array_elements(body); !count) {
    error = "diagnostic JSON decode failed";
  } else {
    // Recorded even when the count is over budget, so the receipt shows how large the refused body
    // was.
    receipt.array_elements = *count;
    if (*count > remaining_rows) {
      error = "diagnostic response exceeds remaining row budget";
    } else {
      // An accepted body is kept, digested and counted even for a 4xx or 5xx status; the HTTP
      // error is set below.
      receipt.json_text = body;
      receipt.body_sha256 = sha256_hex(body);
      used += *count;
    }
  }
  // A 401 replaces any earlier error; other statuses of 400 and up set an error only when none was
  // found.
  if (status == 401) {
    error = "diagnostic unauthorized; no refresh or retry attempted";
  } else if (status >= 400 && error.empty()) {
    error = "diagnostic HTTP error";
  }
  return error;
}

Error rejected(const DiagnosticReceipt& receipt) {
  return command_error("diagnostic_rejected", receipt.error, CommandErrorExtras().with_http_status(receipt.status));
}

}  // namespace

DiagnosticBatchResult diagnostic_batch(const cli::App& app, const std::string& default_host, const ContextPtr& ctx,
                                       const DiagnosticOptions& options) {
  DiagnosticBatchResult result;
  // The result is moved out, so each early return carries the receipts gathered so far along with
  // its error.
  auto stop = [&result](Error error) {
    result.error = std::move(error);
    return std::move(result);
  };

  // A plain string comparison, so a host that differs only in letter case is refused.
  if (app.host != default_host) return stop(Error::plain("diagnostics require exactly " + default_host));
  if (!diagnostic_budgets_valid(options)) {
    return stop(Error::plain("diagnostic request/row/time budget invalid or exceeded"));
  }
  // Every path is checked against the whole row budget before anything is sent; the loop checks
  // each again against what remains.
  for (const std::string& path : options.paths) {
    if (auto e = validate_diagnostic_path(path, options.max_rows)) return stop(e);
  }
  // Each accepted body is digested.
  if (Error missing = require_libcrypto()) return stop(missing);

  // This timeout bounds the whole batch, and cancelling `ctx` ends it as well.
  ContextPtr batch_ctx = Context::with_timeout(ctx, options.timeout);

  // The run's client, narrowed: no proxy between us and the service, a new
  // connection for every request, HTTP/1.1 only. Its connections close
  // with it at the end of the batch.
  client::Transport* transport = app.client->transport;
  std::unique_ptr<client::CurlTransport> own_transport;
  std::optional<client::CurlOptions> run_options;
  // Any other transport, such as a test fake, is used as it is.
  if (auto* curl = dynamic_cast<client::CurlTransport*>(transport)) run_options = curl->options();
  if (auto* deferred = dynamic_cast<client::CurlOnFirstUse*>(transport)) run_options = deferred->options();
  if (run_options) {
    client::CurlOptions narrowed = *run_options;
    narrowed.use_proxy = false;
    narrowed.reuse_connections = false;
    narrowed.http1_only = true;
    // own_transport is destroyed when the function returns, which closes its connections.
    own_transport = std::make_unique<client::CurlTransport>(narrowed);
    transport = own_transport.get();
  }
  if (Error missing = transport->ready()) return stop(missing);

  long long used = 0;
  ProgressScope progress(progress_or_silent(app.client->progress));
  std::size_t number = 0;
  for (const std::string& path : options.paths) {
    // The count of rows shown comes from before this request. For example, after bodies of 3
    // elements the second line reads "3 rows so far".
    progress->show("Diagnostics: request " + std::to_string(++number) + " of " +
                   std::to_string(options.paths.size()) + ", " + std::to_string(used) + " rows so far");
    if (batch_ctx->done()) return stop(deadline_exceeded());
    if (used >= options.max_rows) return stop(Error::plain("diagnostic row budget exhausted"));
    const long long remaining = options.max_rows - used;
    // With a budget of 100 and 60 rows used, `remaining` is 40, so a path asking for a limit of 41
    // is refused here, before it is sent.
    if (auto e = validate_diagnostic_path(path, remaining)) return stop(e);

    // Only a token that is already usable: no refresh, and never a keyring
    // that might wait for the user.
    Result<credentials::Credentials> loaded = app.store != nullptr
                                                  ? app.store->load_diagnostic(batch_ctx, default_host)
                                                  : Result<credentials::Credentials>(Error::plain("no credential store"));
    // Loading can take time, so the deadline is checked again before the token is judged.
    if (batch_ctx->done()) return stop(deadline_exceeded());
    if (!loaded || !client::access_token_valid_for(loaded->access_token, client::kTokenValidityMargin, app.clock.now())) {
      return stop(command_error("unauthenticated",
                                "diagnostic requires an existing access token valid for more than 90s; no refresh "
                                "attempted"));
    }
    if (batch_ctx->done()) return stop(deadline_exceeded());

    DiagnosticReceipt receipt;
    receipt.path = path;
    receipt.started_at = app.clock.now();

    client::HttpRequest request;
    request.method = "GET";
    request.url = default_host + path;
    request.timeout = client::kExchangeTimeout;
    // The host is joined to the path as plain text, so the result is parsed before it is sent.
    if (!parse_url(request.url)) return stop(Error::plain("invalid diagnostic request"));
    request.headers.set("Accept", "application/json");
    request.headers.set("Authorization", "Bearer " + loaded->access_token);
    app.client->identify(request.headers);

    CaptureSink sink(kMaxDiagnosticBody + 1);
    auto head = transport->send(batch_ctx, request, sink);
    // This happens only when no head arrived at all, so the receipt holds no status or headers.
    if (!head && !sink.has_head()) {
      receipt.finished_at = app.clock.now();
      receipt.error = "diagnostic transport failed or deadline exceeded";
      result.receipts.push_back(std::move(receipt));
      return stop(Error::plain("diagnostic transport failed or deadline exceeded"));
    }
    receipt.status = sink.head().status;
    receipt.capture_headers(sink.head().headers);
    receipt.finished_at = app.clock.now();
    // A failed send after the head arrived counts as a failed body read.
    receipt.error = judge_response(receipt, sink, !head, batch_ctx, remaining, used);

    // A copy is stored so that `receipt` can still build the rejection error below.
    result.receipts.push_back(receipt);
    if (!receipt.error.empty()) return stop(rejected(receipt));
  }
  return result;
}

}  // namespace tarn::commands
