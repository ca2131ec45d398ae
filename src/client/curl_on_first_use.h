// The run's HTTP client, made on its first exchange: most runs (help,
// version, local commands, refusals) never send a request, so they should
// not read the proxy and certificate variables or build a client at all.
#pragma once

#include <memory>
#include <mutex>

#include "client/curl_transport.h"
#include "client/transport.h"
#include "util/environment.h"
#include "util/progress.h"

namespace tarn::client {

class CurlOnFirstUse final : public Transport {
 public:
  // `env` and `progress` must outlive the transport; `progress` may be null.
  CurlOnFirstUse(const Environment& env, Progress* progress) : env_(env), progress_(progress) {}

  Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) override {
    std::call_once(made_, [this] { curl_ = std::make_unique<CurlTransport>(options()); });
    return curl_->send(ctx, request, sink);
  }

  // The options the client is (or will be) made with, for a caller that
  // makes a narrowed client of its own.
  CurlOptions options() const {
    CurlOptions options = curl_options_from_environment(env_);
    options.progress = progress_;
    return options;
  }

 private:
  const Environment& env_;
  Progress* progress_;
  std::once_flag made_;
  std::unique_ptr<CurlTransport> curl_;
};

}  // namespace tarn::client
