#include "client/transport.h"

namespace tarn::client {

namespace {

class LimitedBody final : public ResponseSink {
 public:
  explicit LimitedBody(std::size_t limit) : limit_(limit) {}

  bool on_body(std::string_view chunk) override {
    std::size_t room = limit_ - body_.size();
    if (chunk.size() > room) {
      body_.append(chunk.substr(0, room));
      truncated_ = true;
      return false;
    }
    body_.append(chunk);
    return true;
  }

  std::string take() { return std::move(body_); }
  bool truncated() const { return truncated_; }

 private:
  std::size_t limit_;
  std::string body_;
  bool truncated_ = false;
};

}  // namespace

Result<HttpResponse> fetch(Transport& transport, const ContextPtr& ctx, const HttpRequest& request,
                           std::size_t limit) {
  LimitedBody sink(limit);
  auto head = transport.send(ctx, request, sink);
  if (!head) return head.error();
  HttpResponse response;
  response.head = std::move(*head);
  response.body = sink.take();
  response.truncated = sink.truncated();
  return response;
}

}  // namespace tarn::client
