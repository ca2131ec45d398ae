/*
 * Tests for ApiClient::stream, which sends an operation, reads the event-stream answer piece by
 * piece and writes each complete event as one compact JSON line carrying a contract name, the
 * data, the event type and the last seen id. The replies come from the fake transport, whose
 * chunks arrive in separate reads, so the tests cover events split across pieces and several
 * events in one piece. They also cover a run that is cut, where a read ends with a stream_end line
 * and a write ends with outcome_unknown, and failures before and during the stream.
 */
#include <gtest/gtest.h>

#include "client/command_error.h"
#include "client/api_client.h"
#include "testing/test_client.h"
#include "json/encode.h"

namespace tarn::client {
namespace {

using Reply = testing::FakeTransport::Reply;
using testing::TestClient;

// A 200 reply typed as an event stream (with a charset parameter) whose body arrives as the given
// chunks, one per read.
Reply events(std::vector<std::string> chunks) {
  Reply r = Reply::text(200, "");
  r.headers.set("Content-Type", "text/event-stream; charset=utf-8");
  r.chunks = std::move(chunks);
  return r;
}

// Sets only the path; callers that need another method, body or headers set them afterwards.
OperationRequest get(std::string path) {
  OperationRequest r;
  r.path = std::move(path);
  return r;
}

TEST(EventStream, EventsAsJsonLines) {
  TestClient t;
  t.transport.on("GET", t.url("/api/notifications/stream"),
                 events({"id: 7\nevent: notice\ndata: {\"a\":\"<b>\"}\n\n", ": a comment\r\nretry: 5\r\n",
                         "data: a\ndata:b\n\n",        // two data lines; no event type, the id stays 7
                         "event: skipped\n\n",         // no data: nothing written, the type is cleared
                         "data: 4", "2\r\n\r\n",       // split across pieces
                         "id:8\ndata\n\n",             // a field without a colon
                         "event: last\ndata: end"}));  // ends without an empty line
  StringWriter out;
  OperationRequest r = get("/api/notifications/stream");
  r.headers.set("Last-Event-ID", "6");
  Error e = t.client.stream(Context::background(), r, out);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(out.text(),
            "{\"contract\":\"tarn.events.v1\",\"data\":{\"a\":\"\\u003cb\\u003e\"},\"event\":\"notice\",\"id\":\"7\"}\n"
            "{\"contract\":\"tarn.events.v1\",\"data\":\"a\\nb\",\"event\":\"\",\"id\":\"7\"}\n"
            "{\"contract\":\"tarn.events.v1\",\"data\":42,\"event\":\"\",\"id\":\"7\"}\n"
            "{\"contract\":\"tarn.events.v1\",\"data\":\"\",\"event\":\"\",\"id\":\"8\"}\n"
            "{\"contract\":\"tarn.events.v1\",\"data\":\"end\",\"event\":\"last\",\"id\":\"8\"}\n");
  const HttpRequest& sent = t.transport.requests().at(0);
  EXPECT_EQ(sent.headers.get("Accept"), "text/event-stream");
  EXPECT_EQ(sent.headers.get("Last-Event-Id"), "6");
  EXPECT_EQ(sent.headers.get("Authorization"), "Bearer " + t.token);
  // Zero means no time limit, since a stream may stay open indefinitely.
  EXPECT_EQ(sent.timeout, Duration::zero());
}

// Remembers each write on its own.
class WriteLog final : public Writer {
 public:
  // Returns no error, so each write is recorded and the stream keeps going.
  Error write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return {};
  }
  std::vector<std::string> writes;
};

TEST(EventStream, TheEventsOfOneChunkLeaveInOneWrite) {
  TestClient t;
  t.transport.on("GET", t.url("/api/s"),
                 events({"data: 1\n\ndata: 2\n\ndata: 3",  // the third event is not complete yet
                         "\n\n",                           // it leaves with this chunk
                         ": only a comment\n",             // nothing to write
                         "data: 4\n\ndata: " + std::string(4 * 1024 * 1024, 'x') + "\n"}));
  WriteLog out;
  Error e = t.client.stream(Context::background(), get("/api/s"), out);
  // The event before the failing line in the same chunk is still written.
  EXPECT_EQ(e.message(), "event stream line longer than 4 MiB");
  auto line = [](int n) {
    return "{\"contract\":\"tarn.events.v1\",\"data\":" + std::to_string(n) + ",\"event\":\"\",\"id\":\"\"}\n";
  };
  EXPECT_EQ(out.writes, (std::vector<std::string>{line(1) + line(2), line(3), line(4)}));
}

// Cancelling after the body stops the read with a Cancelled failure. That is not an error here:
// the run ends with a stream_end line carrying the last id, 3, and the reason. The unterminated
// "data: unfinished" event is dropped, unlike a stream that ends normally.
TEST(EventStream, ACutGetEndsWithTheEndLine) {
  TestClient t;
  ContextPtr ctx = Context::with_cancel(Context::background());
  Reply r = events({"id: 3\ndata: 1\n\n", "data: unfinished\n"});
  r.after_body = [ctx] { ctx->cancel(); };
  r.body_failure = Error::plain("context canceled", ErrorKind::Cancelled);
  t.transport.on("GET", t.url("/api/ui-attention/stream"), r);
  StringWriter out;
  Error e = t.client.stream(ctx, get("/api/ui-attention/stream"), out);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(
      out.text(),
      "{\"contract\":\"tarn.events.v1\",\"data\":1,\"event\":\"\",\"id\":\"3\"}\n"
      "{\"contract\":\"tarn.events.v1\",\"event\":\"stream_end\",\"id\":\"3\",\"reason\":\"context canceled\"}\n");
}

// The same cut on a POST does not end quietly, because the write may or may not have taken effect.
// The error is outcome_unknown, not retryable, and records the last id seen, m1.
TEST(EventStream, ACutWriteIsOutcomeUnknown) {
  TestClient t;
  ContextPtr ctx = Context::with_cancel(Context::background());
  Reply r = events({"id: m1\ndata: {}\n\n"});
  r.after_body = [ctx] { ctx->cancel(); };
  r.body_failure = Error::plain("context canceled", ErrorKind::Cancelled);
  t.transport.on("POST", t.url("/api/ai/chat/threads/t1/messages"), r);
  StringWriter out;
  OperationRequest post = get("/api/ai/chat/threads/t1/messages");
  post.method = "POST";
  post.content_type = "application/json";
  post.body = "{}";
  Error e = t.client.stream(ctx, post, out);
  ASSERT_TRUE(e);
  const CommandError* ce = find_command_error(e);
  ASSERT_NE(ce, nullptr);
  EXPECT_EQ(ce->code, "outcome_unknown");
  EXPECT_EQ(ce->message, "Stream ended before completion; inspect the thread or resource before sending again");
  EXPECT_EQ(json::compact(*ce->details), R"({"last_event_id":"m1"})");
  EXPECT_FALSE(ce->retryable);
  EXPECT_EQ(t.transport.requests().at(0).headers.get("Content-Type"), "application/json");
}

// The 429 is mapped through the failure classes to rate_limited; it is retryable because the
// method is GET.
TEST(EventStream, Failures) {
  {
    TestClient t;
    Reply limited = Reply::text(429, R"({"error":"slow down"})");
    t.transport.on("GET", t.url("/api/s"), limited);
    StringWriter out;
    Error e = t.client.stream(Context::background(), get("/api/s"), out);
    ASSERT_NE(find_command_error(e), nullptr);
    EXPECT_EQ(find_command_error(e)->code, "rate_limited");
    EXPECT_TRUE(find_command_error(e)->retryable);
  }
  {
    TestClient t;
    // A successful answer that is not typed as an event stream is refused, and nothing is written.
    t.transport.on("GET", t.url("/api/s"), Reply::json(200, "{}"));
    StringWriter out;
    EXPECT_EQ(t.client.stream(Context::background(), get("/api/s"), out).message(),
              "operation did not return an event stream");
  }
  {
    // A read failure while the run is live is returned, after what was written.
    TestClient t;
    // Without cancellation, a read failure is returned as it is, and the line written before it
    // stays in the output.
    Reply r = events({"data: 1\n\n"});
    r.body_failure = Error::plain("connection reset by peer");
    t.transport.on("GET", t.url("/api/s"), r);
    StringWriter out;
    EXPECT_EQ(t.client.stream(Context::background(), get("/api/s"), out).message(), "connection reset by peer");
    EXPECT_EQ(out.text(), "{\"contract\":\"tarn.events.v1\",\"data\":1,\"event\":\"\",\"id\":\"\"}\n");
  }
  {
    TestClient t;
    // The line limit holds across pieces: 4 MiB plus six bytes arrive before the second piece ends
    // the line.
    t.transport.on("GET", t.url("/api/s"), events({"data: " + std::string(4 * 1024 * 1024, 'x'), "y\n\n"}));
    StringWriter out;
    EXPECT_EQ(t.client.stream(Context::background(), get("/api/s"), out).message(),
              "event stream line longer than 4 MiB");
  }
  {
    TestClient t;
    t.transport.on("GET", t.url("/api/s"), Reply::transport_failure("connection refused"));
    StringWriter out;
    EXPECT_EQ(t.client.stream(Context::background(), get("/api/s"), out).message(), "connection refused");
  }
}

}  // namespace
}  // namespace tarn::client
