// HTTP over libcurl: the system trust store (or the one SSL_CERT_FILE and
// SSL_CERT_DIR name), the proxies that ProxyRules choose (never the
// library's own reading of the environment), connection reuse within the
// run, and never a redirect followed.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/proxy_rules.h"
#include "client/transport.h"
#include "client/trust_anchors.h"
#include "util/environment.h"
#include "util/progress.h"

namespace tarn::client {

// Departures from the run's usual client, for callers that must pin down
// exactly where and how a request goes.
struct CurlOptions {
  bool use_proxy = true;          // false: no proxy, whatever `proxies` say
  ProxyRules proxies;             // by default none
  bool reuse_connections = true;  // keep connections open between exchanges
  bool http1_only = false;        // never negotiate HTTP/2
  // Certificate authorities in place of the system store; none: the system's.
  std::optional<CertificateSources> trust;
  // Where transfers that take a while show their bytes; null for nowhere.
  Progress* progress = nullptr;
};

// The options of every client that speaks for the user: the authorities
// that SSL_CERT_FILE and SSL_CERT_DIR name and the proxies of the proxy
// variables, read from `env`.
CurlOptions curl_options_from_environment(const Environment& env);

class CurlTransport final : public Transport {
 public:
  explicit CurlTransport(CurlOptions options = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) override;
  // Loads and initialises libcurl now rather than on the first exchange.
  void prepare() override;
  // Whether libcurl can be loaded.
  Error ready() override;

  const CurlOptions& options() const { return options_; }

 private:
  struct Handles;
  CurlOptions options_;
  std::mutex mutex_;  // one exchange at a time on the shared handle
  std::unique_ptr<Handles> handles_;  // made on the first exchange
  std::optional<std::string> trusted_pem_;  // read from options_.trust on the first exchange
};

}  // namespace tarn::client
