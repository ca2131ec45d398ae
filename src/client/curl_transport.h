// HTTP over libcurl: the system trust store, proxies from the standard
// environment variables, connection reuse within the run, and never a
// redirect followed.
#pragma once

#include <memory>
#include <mutex>

#include "client/transport.h"

namespace tarn::client {

// Departures from the run's usual client, for callers that must pin down
// exactly where and how a request goes.
struct CurlOptions {
  bool use_proxy = true;          // proxies from the standard environment variables
  bool reuse_connections = true;  // keep connections open between exchanges
  bool http1_only = false;        // never negotiate HTTP/2
};

class CurlTransport final : public Transport {
 public:
  explicit CurlTransport(CurlOptions options = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) override;

 private:
  struct Handles;
  CurlOptions options_;
  std::mutex mutex_;  // one exchange at a time on the shared handle
  std::unique_ptr<Handles> handles_;  // made on the first exchange
};

}  // namespace tarn::client
