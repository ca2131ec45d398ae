// The generic request of the operation runner.
#include <algorithm>
#include <charconv>
#include <memory>

#include "client/command_error.h"
#include "client/api_client.h"
#include "client/stream_output.h"
#include "json/encode.h"
#include "json/text_validator.h"
#include "json/validator_thread.h"
#include "util/huge_pages.h"
#include "util/strings.h"
#include "util/try.h"
#include "util/url.h"
#include "util/url_reference.h"

namespace tarn::client {

namespace {

// Holds the answer in memory up to one byte past the limit, or, for a
// successful download, writes it to the output file as it arrives.
class ExecuteSink final : public ResponseSink {
 public:
  explicit ExecuteSink(const std::string& output_path) : output_path_(output_path) {}

  bool on_head(const ResponseHead& head) override {
    std::string type = head.headers.get("Content-Type");
    if (head.ok() && !output_path_.empty() && head.headers.has("Content-Type") &&
        type.find("json") == std::string::npos) {
      auto file = OutputFile::create(output_path_);
      if (!file) {
        error_ = file.error();
        return false;
      }
      file_ = std::move(*file);
    } else {
      reserve_announced(head.headers.get("Content-Length"));
    }
    return true;
  }

  bool on_body(std::string_view chunk) override {
    if (file_) {
      if (auto e = file_->write(chunk)) {
        error_ = e;
        return false;
      }
      return true;
    }
    std::size_t room = kExecuteBodyLimit + 1 - body_.size();
    if (chunk.size() >= room) {
      checker_.finish();  // the body may move
      body_.append(chunk.substr(0, room));
      return false;  // over the limit: nothing more is read
    }
    // More than was announced moves the body: the rest is checked here.
    if (checker_.running() && body_.size() + chunk.size() > body_.capacity()) checker_.finish();
    body_.append(chunk);
    if (checker_.running()) {
      checker_.arrived(body_.size());
    } else {
      // Checked while the piece is fresh in the cache, not in a second pass.
      validator_.feed(chunk);
    }
    return true;
  }

  bool saving() const { return static_cast<bool>(file_); }
  const Error& error() const { return error_; }
  bool too_large() const { return body_.size() > kExecuteBodyLimit; }
  std::string& body() { return body_; }
  bool body_is_json() {
    checker_.finish();
    return validator_.finish();
  }
  json::ContainerEnds& ends() {
    checker_.finish();
    return validator_.ends();
  }
  OutputFile& file() { return *file_; }
  // Removes a partly written file.
  void discard() {
    if (file_) file_->discard();
  }

 private:
  // One allocation of the announced size instead of repeated doubling,
  // which would hold up to twice a large answer and copy it on every step.
  void reserve_announced(std::string_view length) {
    std::size_t announced = 0;
    auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), announced);
    if (ec != std::errc() || end != length.data() + length.size()) return;
    body_.reserve(std::min(announced, kExecuteBodyLimit + 1));
    if (body_.capacity() < kLargeFrom) return;
    prefer_huge_pages(body_.data(), body_.capacity());
    // Checking takes about as long as the bytes take to arrive; on a
    // second thread it keeps up with them instead of adding to the wait.
    if (body_.empty()) checker_.start(body_.data(), 0, body_.capacity());
  }

  // Below this a body's page faults and its check on the receiving thread
  // cost little.
  static constexpr std::size_t kLargeFrom = 8 << 20;

  const std::string& output_path_;
  std::unique_ptr<OutputFile> file_;
  std::string body_;
  json::TextValidator validator_;
  // Declared after what it reads, so that it stops before they go.
  json::ValidatorThread checker_{validator_};
  Error error_;
};

Error outcome_unknown_transport(const Error& cause) {
  return command_error("outcome_unknown", "Transport failed; inspect the resource before repeating the write",
                       CommandErrorExtras().with_details(json::Object{{"cause", cause.message()}}));
}

// The handoff document for a redirect to an https page outside the
// service; the session token never goes there.
Result<std::string> handoff(const std::string& request_url, const std::string& location) {
  auto target = resolve_reference(request_url, location);
  if (!target) return Error::plain("untrusted redirect target");
  auto parsed = parse_url(*target);
  if (!parsed || parsed->scheme != "https" || parsed->has_user || parsed->host.empty()) {
    return Error::plain("untrusted redirect target");
  }
  return json::compact(json::Object::record(
      {{"handoff_required", true},
       {"message", "Open this URL to access the resource; Tarn credentials are never forwarded to it."},
       {"url", *target}}));
}

}  // namespace

HttpRequest ApiClient::operation_request(const OperationRequest& request, const std::string& token,
                                         std::string_view accept) const {
  HttpRequest http;
  http.method = request.method;
  http.url = host + request.path;
  http.timeout = Duration::zero();
  http.headers = request.headers;
  http.headers.set("Authorization", "Bearer " + token);
  http.headers.set("Accept", std::string(accept));
  identify(http.headers);
  if (request.has_body()) {
    http.headers.set("Content-Type", request.content_type);
    http.body = request.body;
    http.body_source = request.body_source;
    http.body_size_hint = request.body_size_hint;
  }
  return http;
}

Result<ExecuteResponse> ApiClient::execute(const ContextPtr& ctx, const OperationRequest& request,
                                           const std::string& output_path) {
  if (!starts_with(request.path, "/api/") || request.path.find("://") != std::string::npos) {
    return Error::plain("invalid Tarn API path");
  }
  TRY_ASSIGN(auto token, access_token(ctx, false));
  // A write that fails in transport is reported as of unknown outcome; one
  // that could not be sent at all is not.
  TRY(transport->ready());
  const bool read = request.method == "GET";
  for (int attempt = 0; attempt < 2; ++attempt) {
    HttpRequest http = operation_request(request, token, "application/json");
    // A download saved to a file is bounded by what the service sends, not
    // by what that expands to.
    http.accept_compressed = output_path.empty();

    ExecuteSink sink(output_path);
    auto head = transport->send(ctx, http, sink);
    if (!head) {
      sink.discard();
      if (read) return head.error();
      // Also when the answer began but was cut: whether the write took
      // effect is not known, so it must not look like a plain failure to retry.
      return outcome_unknown_transport(head.error());
    }
    if (sink.error()) {
      sink.discard();
      return sink.error();
    }
    if (sink.saving()) {
      TRY_ASSIGN(auto digest, sink.file().finish());
      ExecuteResponse saved;
      saved.headers = head->headers;
      saved.saved = SavedFile{output_path, std::move(digest)};
      return saved;
    }
    if (sink.too_large()) {
      return command_error("response_too_large", "Tarn response exceeded 64 MiB; reduce the date range or page size");
    }
    const int status = head->status;
    const std::string location = head->headers.get("Location");
    if (read && status >= 300 && status <= 399 && !location.empty()) {
      TRY_ASSIGN(auto document, handoff(http.url, location));
      return ExecuteResponse{std::move(document), head->headers, std::nullopt};
    }
    if (head->ok()) {
      const bool json = sink.body_is_json();
      return ExecuteResponse{std::move(sink.body()), head->headers, std::nullopt, json, std::move(sink.ends())};
    }
    if (read && status == 401 && attempt == 0 && env_token().empty()) {
      TRY_ASSIGN(token, access_token(ctx, true));
      continue;
    }
    return service_error(*head, sink.body(), CommandLineReport::Record, !read);
  }
  return Error::plain("Tarn API request was not attempted");  // not reached
}

}  // namespace tarn::client
