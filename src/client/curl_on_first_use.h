// The run's HTTP client, made on its first exchange: most runs (help,
// version, local commands, refusals) never send a request, so they should
// not read the proxy and certificate variables or build a client at all.
#pragma once

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "client/curl_library.h"
#include "client/curl_transport.h"
#include "client/transport.h"
#include "util/environment.h"
#include "util/progress.h"

namespace tarn::client {

class CurlOnFirstUse final : public Transport {
 public:
  // `env` and `progress` must outlive the transport; `progress` may be null.
  CurlOnFirstUse(const Environment& env, Progress* progress) : env_(env), progress_(progress) {}
  CurlOnFirstUse(const CurlOnFirstUse&) = delete;
  CurlOnFirstUse& operator=(const CurlOnFirstUse&) = delete;
  ~CurlOnFirstUse() override {
    if (maker_.joinable()) maker_.join();
  }

  Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) override {
    make();
    return curl_->send(ctx, request, sink);
  }

  // Loading libcurl and the thirty libraries it depends on takes longer
  // than many whole commands; a caller about to compute something first
  // (the chart engine) lets it happen on another thread meanwhile. The
  // first exchange waits for it to finish.
  void prepare() override {
    std::call_once(preparing_, [this] {
      try {
        maker_ = std::thread([this] {
          make();
          curl_->prepare();
        });
      } catch (const std::system_error&) {
        // No thread: the first exchange makes the client, as without the hint.
      }
    });
  }

  // Whether libcurl can be loaded, without making the client.
  Error ready() override { return require_libcurl(); }

  // The options the client is (or will be) made with, for a caller that
  // makes a narrowed client of its own.
  CurlOptions options() const {
    CurlOptions options = curl_options_from_environment(env_);
    options.progress = progress_;
    return options;
  }

 private:
  void make() {
    std::call_once(made_, [this] { curl_ = std::make_unique<CurlTransport>(options()); });
  }

  const Environment& env_;
  Progress* progress_;
  std::once_flag made_;
  std::unique_ptr<CurlTransport> curl_;
  std::once_flag preparing_;
  std::thread maker_;
};

}  // namespace tarn::client
