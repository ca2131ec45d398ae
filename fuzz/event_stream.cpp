// The event-stream reader, fed any body in pieces of any size through the
// service client's stream(): every event becomes one JSON line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/api_client.h"
#include "json/parse.h"
#include "testing/fake_transport.h"
#include "testing/memory_credential_store.h"
#include "util/environment.h"
#include "util/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the size of the pieces the body arrives in.
  const std::size_t piece = 1 + data[0] % 64;
  std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

  tarn::testing::FakeTransport transport;
  // Not a test of the stubs: the reader may stop anywhere.
  transport.allow_unused_stubs();
  transport.allow_unmatched_requests();
  tarn::testing::MemoryCredentialStore store;
  tarn::MapEnvironment env;
  store.sessions["https://tarn.test"] = {"token", ""};
  const tarn::FixedClock clock{std::chrono::system_clock::time_point{}};
  tarn::client::ApiClient client;
  client.clock = &clock;
  client.host = "https://tarn.test";
  client.transport = &transport;
  client.store = &store;
  client.env = &env;
  tarn::testing::FakeTransport::Reply reply;
  reply.headers.set("Content-Type", "text/event-stream");
  for (std::size_t i = 0; i < body.size(); i += piece) reply.chunks.push_back(body.substr(i, piece));
  transport.on("GET", "https://tarn.test/api/notifications/stream", reply);

  tarn::StringWriter out;
  tarn::client::OperationRequest request;
  request.path = "/api/notifications/stream";
  tarn::Error err = client.stream(tarn::Context::background(), request, out);
  (void)err;
  // Every line written is one JSON object.
  std::string_view lines = out.text();
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    if (end == std::string_view::npos) std::abort();
    auto event = tarn::json::parse(lines.substr(0, end));
    if (!event.ok() || !event->is_object()) std::abort();
    lines.remove_prefix(end + 1);
  }
  return 0;
}
