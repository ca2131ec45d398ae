// A command environment for unit tests of command handlers: the test client
// (scripted service, in-memory session), a private configuration directory,
// captured output and a clock, gathered in a cli::App (header only; not part
// of the program).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/app.h"
#include "testing/temp_dir.h"
#include "testing/test_client.h"
#include "testing/test_time.h"
#include "util/clock.h"
#include "util/writer.h"

namespace tarn::testing {

// Passes every call on to the clock it is pointed at. The App and the
// client hold their clock by reference, so a test that wants another clock
// points this one at it before the App is used.
class ForwardingClock final : public Clock {
 public:
  explicit ForwardingClock(const Clock& to) : to_(&to) {}
  void use(const Clock& to) { to_ = &to; }
  std::chrono::system_clock::time_point now() const override { return to_->now(); }
  Error sleep_for(const ContextPtr& ctx, std::chrono::nanoseconds d) const override { return to_->sleep_for(ctx, d); }

 private:
  const Clock* to_;
};

// The App's other collaborators (default host, URL opener, chart engine)
// are its own fields: a test sets them on `app` before use.
struct CommandFixture : TestClient {
  TempDir dir;
  StringWriter out;
  StringWriter err;
  ForwardingClock app_clock{fixed_clock};
  cli::App app{kTestHost, {}, &store, &client, out, err, env, app_clock};
  ContextPtr ctx = Context::with_cancel(Context::background());

  explicit CommandFixture(Session session = Session::signed_in) : TestClient(session) {
    env.set("TARN_CONFIG_DIR", dir.path());
    client.clock = &app_clock;  // one clock for the run, as the program has
  }

  void select_project(const std::string& slug) { app.config.set_project(kTestHost, slug); }

  // Answers the next GET of `path_and_query`.
  void answer(const std::string& path_and_query, int status, const std::string& body) {
    transport.on("GET", url(path_and_query), FakeTransport::Reply::json(status, body));
  }

  // The URLs requested, without the host.
  std::vector<std::string> requested() const {
    std::vector<std::string> urls;
    for (const client::HttpRequest& r : transport.requests()) urls.push_back(r.url.substr(std::string(kTestHost).size()));
    return urls;
  }
};

}  // namespace tarn::testing
