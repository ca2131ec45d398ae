// The seam between the service client and the network: real HTTP in the
// program, a scripted fake in unit tests.
#pragma once

#include <cstddef>
#include <string_view>

#include "client/http.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::client {

// Receives a response as it arrives.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Once, when the final status and headers are known. Returning false ends
  // the exchange without reading the body.
  virtual bool on_head(const ResponseHead& head) {
    (void)head;
    return true;
  }
  // Each piece of the body in order. Returning false stops reading; the
  // exchange then ends without an error.
  virtual bool on_body(std::string_view chunk) = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one request and hands the response to `sink`. Redirects are never
  // followed. Fails only in transport: connection, TLS, the time limit, the
  // end of `ctx`, an error of the body source. A failure after on_head was
  // called happened while the body was being read. Errors of an ended
  // context carry its kind (Cancelled, DeadlineExceeded).
  virtual Result<ResponseHead> send(const ContextPtr& ctx, const HttpRequest& request, ResponseSink& sink) = 0;
  // A hint from a caller that will send soon but has other work to do
  // first: a transport that is costly to make may start making itself
  // meanwhile. Sending works the same with or without it.
  virtual void prepare() {}
  // Nothing when the transport can send at all, else why not (its library
  // cannot be loaded). Asked before a request, so that such a failure is
  // not taken for one that may have reached the service.
  virtual Error ready() { return {}; }
};

// Sends `request` and reads at most `limit` bytes of the body; anything
// beyond is not read.
Result<HttpResponse> fetch(Transport& transport, const ContextPtr& ctx, const HttpRequest& request,
                           std::size_t limit);

}  // namespace tarn::client
