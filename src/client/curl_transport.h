// HTTP over libcurl: the system trust store, proxies from the standard
// environment variables, connection reuse within the run, and never a
// redirect followed.
#pragma once

#include <memory>
#include <mutex>

#include "client/transport.h"

namespace tarn::client {

class CurlTransport final : public Transport {
 public:
  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) override;

 private:
  struct Handles;
  std::mutex mutex_;  // one exchange at a time on the shared handle
  std::unique_ptr<Handles> handles_;  // made on the first exchange
};

}  // namespace tarn::client
