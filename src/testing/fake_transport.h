// A scripted HTTP peer for unit tests (header only; not part of the
// program). Each stub answers requests of one method and URL, in the order
// the stubs were added; every request is recorded. A request that no stub
// answers fails as a transport error and is listed by unmatched(). When the
// peer goes away, a stub that never answered or a request that found no
// stub fails the test, unless the test said it expects that.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/transport.h"
#include "util/try.h"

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

  FakeTransport() = default;
  FakeTransport(const FakeTransport&) = delete;
  FakeTransport& operator=(const FakeTransport&) = delete;
  ~FakeTransport() override {
    if (!unused_allowed_) {
      for (const Stub& s : stubs_) {
        if (!s.used) ADD_FAILURE() << "stub never used: " << s.method << " " << s.url;
      }
    }
    if (!unmatched_allowed_) {
      for (const std::string& r : unmatched_) ADD_FAILURE() << "request without a stub: " << r;
    }
  }

  // For tests where some stubs may rightly stay unused (the code under test
  // stops early), or where a request without a stub is the point.
  void allow_unused_stubs() { unused_allowed_ = true; }
  void allow_unmatched_requests() { unmatched_allowed_ = true; }

  // Answers every request for `method` `url` with `reply`, if any comes:
  // for a fixture that offers what only some of its tests ask for.
  FakeTransport& offer(std::string method, std::string url, Reply reply) {
    stubs_.push_back(Stub{std::move(method), std::move(url), [reply](const HttpRequest&) { return reply; }, -1, true});
    return *this;
  }

  // Answers the next request for `method` `url` with `reply`, once.
  FakeTransport& on(std::string method, std::string url, Reply reply) {
    return on(std::move(method), std::move(url), [reply](const HttpRequest&) { return reply; });
  }
  FakeTransport& on(std::string method, std::string url, Responder responder, int times = 1) {
    stubs_.push_back(Stub{std::move(method), std::move(url), std::move(responder), times, false});
    return *this;
  }

  Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) override {
    requests_.push_back(request);
    if (request.body_source) {
      // Drain a streamed body so that tests can see it.
      std::string body;
      char buffer[4096];
      while (true) {
        TRY_ASSIGN(auto n, request.body_source(buffer, sizeof buffer));
        if (n == 0) break;
        body.append(buffer, n);
      }
      requests_.back().body = body;
      requests_.back().body_source = nullptr;
    }
    TRY(ctx->err());
    // Stubs added with on() answer first, in order; offers only after them.
    auto it = std::find_if(stubs_.begin(), stubs_.end(), [&](const Stub& s) {
      return s.times >= 0 && s.method == request.method && s.url == request.url;
    });
    if (it == stubs_.end()) {
      it = std::find_if(stubs_.begin(), stubs_.end(),
                        [&](const Stub& s) { return s.method == request.method && s.url == request.url; });
    }
    if (it != stubs_.end()) {
      Reply reply = it->responder(request);
      it->used = true;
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
  // Stubs added with on() that were never used up, as "METHOD url".
  std::vector<std::string> unused() const {
    std::vector<std::string> out;
    for (const Stub& s : stubs_) {
      if (s.times >= 0) out.push_back(s.method + " " + s.url);
    }
    return out;
  }
  const std::vector<std::string>& unmatched() const { return unmatched_; }

 private:
  struct Stub {
    std::string method;
    std::string url;
    Responder responder;
    int times;
    bool used;
  };
  std::deque<Stub> stubs_;
  std::vector<HttpRequest> requests_;
  std::vector<std::string> unmatched_;
  bool unused_allowed_ = false;
  bool unmatched_allowed_ = false;
};

}  // namespace tarn::testing
