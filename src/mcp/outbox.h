// Where the server's messages about one client message go: the standard
// output for the stdio transport, the answer to one HTTP request for the
// HTTP transport.
#pragma once

#include <mutex>
#include <string>

#include "util/writer.h"

namespace tarn::mcp {

class Outbox {
 public:
  virtual ~Outbox() = default;
  // One encoded message, without a newline. `answer` marks the response
  // that ends the exchange; progress notifications and requests to the
  // client come before it. Called from any thread.
  virtual void send(const std::string& line, bool answer) = 0;
  // The request will get no answer: it was cancelled.
  virtual void unanswered() {}
  // The client stopped listening (it dropped the stream): whatever is sent
  // now is lost, and a question waiting on this exchange is void.
  virtual bool closed() const { return false; }
};

// One message a line on a writer shared by every exchange.
class LineOutbox final : public Outbox {
 public:
  explicit LineOutbox(Writer& out) : out_(out) {}
  void send(const std::string& line, bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    (void)out_.write(line + "\n");
  }

 private:
  Writer& out_;
  std::mutex mutex_;
};

}  // namespace tarn::mcp
