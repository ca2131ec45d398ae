// A scripted HTTP peer for unit tests (header only; not part of the
// program). Each stub answers requests of one method and URL, in the order
// the stubs were added; every request is recorded. A request that no stub
// answers fails as a transport error and is listed by unmatched().
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/transport.h"

namespace tarn::testing {

using client::Headers;
using client::HttpRequest;
using client::ResponseHead;
using client::ResponseSink;

class FakeTransport final : public client::Transport {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    Headers headers;
    std::string reason;
    Error failure;  // when set, the exchange fails in transport with it
    // When set, the body is handed over in these pieces instead of `body`.
    std::vector<std::string> chunks;
    // Runs after the body was handed over (a test may end a context there).
    std::function<void()> after_body;
    // When set, the exchange fails with it after the body: a read failure.
    Error body_failure;

    static Reply json(int status, std::string body) {
      Reply r;
      r.status = status;
      r.body = std::move(body);
      r.headers.set("Content-Type", "application/json");
      return r;
    }
    static Reply text(int status, std::string body) {
      Reply r;
      r.status = status;
      r.body = std::move(body);
      return r;
    }
    static Reply transport_failure(std::string message) {
      Reply r;
      r.failure = Error::plain(std::move(message));
      return r;
    }
  };
  using Responder = std::function<Reply(const HttpRequest&)>;

  // Answers the next request for `method` `url` with `reply`, once.
  FakeTransport& on(std::string method, std::string url, Reply reply) {
    return on(std::move(method), std::move(url), [reply](const HttpRequest&) { return reply; });
  }
  FakeTransport& on(std::string method, std::string url, Responder responder, int times = 1) {
    stubs_.push_back(Stub{std::move(method), std::move(url), std::move(responder), times});
    return *this;
  }

  Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) override {
    requests_.push_back(request);
    if (request.body_source) {
      // Drain a streamed body so that tests can see it.
      std::string body;
      char buffer[4096];
      while (true) {
        auto n = request.body_source(buffer, sizeof buffer);
        if (!n) return n.error();
        if (*n == 0) break;
        body.append(buffer, *n);
      }
      requests_.back().body = body;
      requests_.back().body_source = nullptr;
    }
    if (auto err = ctx->err()) return err;
    for (auto it = stubs_.begin(); it != stubs_.end(); ++it) {
      if (it->method != request.method || it->url != request.url) continue;
      Reply reply = it->responder(request);
      if (--it->times == 0) stubs_.erase(it);
      if (reply.failure) return reply.failure;
      ResponseHead head;
      head.status = reply.status;
      head.reason = reply.reason;
      head.headers = reply.headers;
      if (sink.on_head(head)) {
        if (reply.chunks.empty() && !reply.body.empty()) reply.chunks.push_back(reply.body);
        for (const std::string& chunk : reply.chunks) {
          if (!sink.on_body(chunk)) break;
        }
      }
      if (reply.after_body) reply.after_body();
      if (reply.body_failure) return reply.body_failure;
      return head;
    }
    unmatched_.push_back(request.method + " " + request.url);
    return Error::plain("no stub for " + request.method + " " + request.url);
  }

  const std::vector<HttpRequest>& requests() const { return requests_; }
  std::size_t count(const std::string& method, const std::string& url) const {
    std::size_t n = 0;
    for (const HttpRequest& r : requests_) n += r.method == method && r.url == url ? 1 : 0;
    return n;
  }
  // Stubs that were never used up, as "METHOD url".
  std::vector<std::string> unused() const {
    std::vector<std::string> out;
    for (const Stub& s : stubs_) out.push_back(s.method + " " + s.url);
    return out;
  }
  const std::vector<std::string>& unmatched() const { return unmatched_; }

 private:
  struct Stub {
    std::string method;
    std::string url;
    Responder responder;
    int times;
  };
  std::deque<Stub> stubs_;
  std::vector<HttpRequest> requests_;
  std::vector<std::string> unmatched_;
};

}  // namespace tarn::testing
