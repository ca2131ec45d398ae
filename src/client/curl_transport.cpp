#include "client/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "client/curl_library.h"
#include "util/strings.h"

namespace tarn::client {

struct CurlTransport::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;

  Handles() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
    easy = curl_easy_init();
  }
  ~Handles() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    curl_global_cleanup();
  }
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
};

CurlOptions curl_options_from_environment(const Environment& env) {
  CurlOptions options;
  options.trust = certificate_sources(env);
  options.proxies = ProxyRules::from_environment(env);
  return options;
}

CurlTransport::CurlTransport(CurlOptions options) : options_(options) {}
CurlTransport::~CurlTransport() = default;

namespace {

// What the callbacks of one exchange share.
struct Exchange {
  ResponseSink* sink = nullptr;
  const HttpRequest* request = nullptr;
  ResponseHead head;
  bool in_head = false;      // between a status line and its blank line
  bool head_done = false;    // the final head went to the sink
  bool stopped = false;      // the sink asked to stop
  Error source_error;        // the body source failed
  Progress* progress = nullptr;
  std::chrono::steady_clock::time_point started{};
  bool progress_shown = false;

  bool finish_head() {
    head_done = true;
    if (!sink->on_head(head)) {
      stopped = true;
      return false;
    }
    return true;
  }
};

// "HTTP/1.1 404 Not Found" -> 404, "Not Found".
bool parse_status_line(std::string_view line, ResponseHead& head) {
  if (!starts_with(line, "HTTP/")) return false;
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  std::string_view rest = line.substr(space + 1);
  int status = 0;
  std::size_t i = 0;
  for (; i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9'; ++i) status = status * 10 + (rest[i] - '0');
  if (i != 3) return false;
  head = ResponseHead{};
  head.status = status;
  if (i < rest.size() && rest[i] == ' ') head.reason = std::string(trim(rest.substr(i + 1)));
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto* ex = static_cast<Exchange*>(userdata);
  std::size_t n = size * count;
  if (ex->head_done) return n;  // trailers
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (!ex->in_head) {
    if (parse_status_line(line, ex->head)) ex->in_head = true;
    return n;
  }
  if (line.empty()) {
    ex->in_head = false;
    // Interim answers (100 Continue) are followed by the real one.
    if (ex->head.status >= 200 && !ex->finish_head()) return 0;
    return n;
  }
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    ex->head.headers.add(trim(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  }
  return n;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto* ex = static_cast<Exchange*>(userdata);
  std::size_t n = size * count;
  if (!ex->head_done && !ex->finish_head()) return 0;
  if (!ex->sink->on_body(std::string_view(data, n))) {
    ex->stopped = true;
    return 0;
  }
  return n;
}

std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* userdata) {
  auto* ex = static_cast<Exchange*>(userdata);
  auto got = ex->request->body_source(buffer, size * count);
  if (!got) {
    ex->source_error = got.error();
    return CURL_READFUNC_ABORT;
  }
  return *got;
}

// Exchanges that end quickly show nothing; long ones show their bytes.
constexpr std::chrono::milliseconds kQuietTransfer{500};

int on_transfer(void* userdata, curl_off_t down_total, curl_off_t down_now, curl_off_t up_total, curl_off_t up_now) {
  auto* ex = static_cast<Exchange*>(userdata);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - ex->started;
  if (elapsed < kQuietTransfer) return 0;
  const bool uploading = ex->request->has_body() && !ex->head_done;
  std::string line;
  if (uploading) {
    double total = up_total > 0 ? static_cast<double>(up_total) : static_cast<double>(ex->request->body_size_hint);
    line = transfer_line("Uploading", static_cast<double>(up_now), total, elapsed.count());
  } else if (down_now > 0) {
    line = transfer_line("Downloading", static_cast<double>(down_now), static_cast<double>(down_total),
                         elapsed.count());
  } else {
    return 0;
  }
  ex->progress->show(line);
  ex->progress_shown = true;
  return 0;
}

struct HeaderList {
  curl_slist* list = nullptr;
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list); }
  void append(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

// "GET" -> "Get", as transport errors name the request.
std::string operation_name(const std::string& method) {
  std::string out = to_lower_ascii(method);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string lower_first(std::string text) {
  if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

bool is_plain_http(std::string_view url) { return to_lower_ascii(url.substr(0, 7)) == "http://"; }

void configure(CURL* easy, const CurlOptions& options, const std::optional<std::string>& trusted_pem,
               const std::optional<Proxy>& proxy, const HttpRequest& request, Exchange& ex, HeaderList& headers,
               char* error_buffer, long timeout_ms) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Without an accepted encoding the library expands nothing: the bytes
  // handed on are the bytes that arrived.
  if (request.accept_compressed) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
  // A large answer then arrives in a sixteenth of the reads (and wake-ups)
  // of the library's 16 KiB default; the buffer's pages are touched only as
  // far as a read fills them.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (timeout_ms > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
  // The proxy is always set, so that the library reads none of the proxy
  // variables itself: an empty one means none, and an empty exception list
  // keeps its own reading of no_proxy away.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy ? proxy->url.c_str() : "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  if (!options.reuse_connections) {
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }
  if (options.http1_only) curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  if (options.progress != nullptr && request.show_progress) {
    ex.progress = options.progress;
    ex.started = std::chrono::steady_clock::now();
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &ex);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }
  if (trusted_pem) {
    // Only these authorities: neither the built-in bundle nor directory.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_blob blob{const_cast<char*>(trusted_pem->data()), trusted_pem->size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    // An https proxy is held to the same authorities.
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO_BLOB, &blob);
  }

  const std::string& method = request.method;
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method == "POST" || request.has_body()) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    if (request.body_source) {
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_read);
      curl_easy_setopt(easy, CURLOPT_READDATA, &ex);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    } else {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  for (const auto& [name, value] : request.headers.entries()) {
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    headers.append(value.empty() ? name + ";" : name + ": " + value);
  }
  // Only the headers the caller chose: none of the library's defaults.
  if (!request.headers.has("Accept")) headers.append("Accept:");
  if (!request.headers.has("Content-Type")) headers.append("Content-Type:");
  if (!request.accept_compressed && !request.headers.has("Accept-Encoding")) {
    headers.append("Accept-Encoding: identity");
  }
  headers.append("Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
}

// Whether a failure happened on the way to the proxy: the proxy's name did
// not resolve, nothing answered there, or it failed its handshake.
bool proxy_unreachable(CURLcode result) {
  return result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_COULDNT_CONNECT || result == CURLE_PROXY;
}

// Whether the request may have reached the server: the connection is up
// and the library has begun to send (its pre-transfer time is set).
bool request_sent(CURL* easy) {
  curl_off_t pretransfer = 0;
  if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK) return true;
  return pretransfer > 0;
}

}  // namespace

void CurlTransport::prepare() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without the library the first exchange says why.
  if (!handles_ && !require_libcurl()) handles_ = std::make_unique<Handles>();
}

Error CurlTransport::ready() { return require_libcurl(); }

Result<ResponseHead> CurlTransport::send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string op = operation_name(request.method) + " \"" + request.url + "\"";
  if (auto err = ctx->err()) return err.wrap(op);
  if (!handles_) {
    if (Error missing = require_libcurl()) return missing.wrap(op);
    handles_ = std::make_unique<Handles>();
  }
  if (handles_->multi == nullptr || handles_->easy == nullptr) {
    return Error::plain(op + ": cannot initialise the HTTP library");
  }
  std::optional<Proxy> proxy;
  if (options_.use_proxy) {
    auto chosen = options_.proxies.proxy_for(request.url);
    if (!chosen) return chosen.error().wrap(op);
    proxy = std::move(*chosen);
  }
  // Plain HTTP checks no certificate, and redirects are never followed
  // within an exchange: the authorities wait for the first other one.
  const bool tls = !is_plain_http(request.url) || (proxy && starts_with(proxy->url, "https://"));
  if (options_.trust && !trusted_pem_ && tls) {
    auto pem = read_certificates(*options_.trust);
    if (!pem) return pem.error().wrap(op);
    trusted_pem_ = std::move(*pem);
  }
  CURL* easy = handles_->easy;
  CURLM* multi = handles_->multi;

  // The tighter of the exchange's own limit and the context's deadline.
  using namespace std::chrono;
  long timeout_ms = 0;
  bool limited_by_context = false;
  if (request.timeout > Duration::zero()) {
    timeout_ms = static_cast<long>(duration_cast<milliseconds>(request.timeout).count());
  }
  // A request that must finish once sent keeps its own limit: the context
  // only stops it before it leaves (checked in the loop below).
  if (auto deadline = ctx->deadline(); deadline && !request.finish_once_sent) {
    auto left = duration_cast<milliseconds>(*deadline - Context::Clock::now()).count();
    long left_ms = std::max<long>(1, static_cast<long>(left));
    if (timeout_ms == 0 || left_ms < timeout_ms) {
      timeout_ms = left_ms;
      limited_by_context = true;
    }
  }

  Exchange ex;
  ex.sink = &sink;
  ex.request = &request;
  HeaderList headers;
  char error_buffer[CURL_ERROR_SIZE] = {0};
  curl_easy_reset(easy);
  configure(easy, options_, trusted_pem_, proxy, request, ex, headers, error_buffer, timeout_ms);

  curl_multi_add_handle(multi, easy);
  CURLcode result = CURLE_OK;
  bool finished = false;
  bool cancelled = false;
  while (!finished) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      std::snprintf(error_buffer, sizeof error_buffer, "%s", curl_multi_strerror(mc));
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        result = msg->data.result;
        finished = true;
      }
    }
    if (finished) break;
    // Short polls keep an interrupt responsive.
    if (ctx->done() && !(request.finish_once_sent && request_sent(easy))) {
      cancelled = true;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  if (ex.progress_shown) ex.progress->clear();
  // The header list and buffers die with this frame; leave nothing pointing at them.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

  if (cancelled) return ctx->err().wrap(op);
  if (result == CURLE_OK || (ex.stopped && (result == CURLE_WRITE_ERROR))) {
    if (!ex.head_done) {
      // A response without a body never reached the write callback.
      ex.head_done = true;
      if (ex.head.status == 0) return Error::plain(op + ": malformed HTTP response");
      sink.on_head(ex.head);
    }
    return std::move(ex.head);
  }
  if (ex.source_error) return ex.source_error.wrap(op);
  if (auto err = ctx->err(); err && !request.finish_once_sent) return err.wrap(op);
  if (result == CURLE_OPERATION_TIMEDOUT) {
    if (limited_by_context) return Context::deadline_error().wrap(op);
    return Error::plain("request exceeded its time limit of " + format_duration(request.timeout),
                        ErrorKind::DeadlineExceeded)
        .wrap(op);
  }
  std::string reason = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result);
  if (proxy && proxy_unreachable(result)) {
    // The library's text may name the request's host instead; the
    // failure is the proxy's.
    long os_error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
    if (result == CURLE_COULDNT_CONNECT && os_error != 0) {
      return Error::system("proxy " + proxy->name + " cannot be reached", "", static_cast<int>(os_error)).wrap(op);
    }
    return Error::plain(op + ": proxy " + proxy->name + " cannot be reached: " + lower_first(reason));
  }
  return Error::plain(op + ": " + lower_first(reason));
}

}  // namespace tarn::client
