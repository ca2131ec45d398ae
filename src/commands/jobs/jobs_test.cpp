/*
 * Tests job_state and classify_job_state with case tables, then runs the whole command through
 * run_jobs against a fake transport. The replies queued for one URL are served in order, which
 * lets a test script a sequence of states. The Jobs fixture selects project my-game, so every
 * request URL carries product=my-game. The command cases check the error message, the error code
 * and whether a document was written, covering terminal waits, refusals, service errors and the
 * timeout.
 */
#include "commands/jobs/jobs.h"

#include <gtest/gtest.h>

#include "client/command_error.h"
#include "json/encode.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_jobs;

using Reply = testing::FakeTransport::Reply;

TEST(JobState, ReadsTheKindsStatusPath) {
  struct Case {
    const char* kind;
    const char* response;
    const char* state;
  };
  // Covers a quill response with only a top-level status (ignored), a non-string status and a
  // top-level array, all of which give an empty state; an unknown kind falls back to "status".
  const Case cases[] = {
      {"quill", R"({"batch":{"status":"Completed"}})", "completed"},
      {"quill", R"({"status":"done"})", ""},
      {"publishing", R"({"publication":{"status":"PUBLISHED"}})", "published"},
      {"socials", R"({"status":"running"})", "running"},
      {"socials", R"({"status":3})", ""},
      {"socials", R"([])", ""},
      {"other", R"({"status":"x"})", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(job_state(*json::parse(c.response), c.kind), c.state) << c.response;
}

TEST(JobState, Classes) {
  for (const char* s : {"success", "complete", "completed", "succeeded", "published"}) {
    EXPECT_EQ(classify_job_state(s), JobStateClass::Succeeded) << s;
  }
  for (const char* s :
       {"error", "failed", "partial", "canceled", "cancelled", "partially_published", "completed_with_errors"}) {
    EXPECT_EQ(classify_job_state(s), JobStateClass::Failed) << s;
  }
  // Empty, unknown and not-yet-lower-cased words all count as Running; "Completed" only succeeds
  // after job_state lowers it.
  for (const char* s : {"", "running", "queued", "Completed"})
    EXPECT_EQ(classify_job_state(s), JobStateClass::Running) << s;
}

// Selecting my-game makes every request carry product=my-game, and run sends the words with a
// background context that has no deadline of its own.
struct Jobs : testing::CommandFixture {
  Jobs() {
    select_project("my-game");
  }
  Error run(const std::vector<std::string>& words) { return run_jobs(app, Context::background(), words); }
};

// With a 100ms interval the command polls three times: queued and running keep it waiting, and
// Failed ends it. The document is printed next to the job_failed error; status is lower-cased
// while data keeps the server's "Failed". The large integer and the key order show data as it
// comes out of parse and encode, not the server's exact text.
TEST(RunJobs, WaitsUntilTerminal) {
  Jobs j;
  const std::string url = j.url("/api/socials/ingest/status?jobId=j+1&product=my-game");
  j.transport.on("GET", url, Reply::json(200, R"({"status":"queued"})"));
  j.transport.on("GET", url, Reply::json(200, R"({"status":"running"})"));
  j.transport.on("GET", url, Reply::json(200, R"({"status":"Failed","n":12345678901234567890})"));
  Error e = j.run({"get", "j 1", "--kind", "socials", "--wait", "--interval", "100ms"});
  ASSERT_NE(find_command_error(e), nullptr);
  EXPECT_EQ(find_command_error(e)->code, "job_failed");
  EXPECT_EQ(e.message(), "Job finished with status failed");
  EXPECT_EQ(j.out.text(), R"({
  "contract": "tarn.jobs.v1",
  "id": "j 1",
  "kind": "socials",
  "status": "failed",
  "terminal": true,
  "success": false,
  "data": {
    "n": 12345678901234567000,
    "status": "Failed"
  }
}
)");
}

TEST(RunJobs, Outcomes) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> answers;  // for /api/quill/batch?id=b1&product=my-game
    const char* error;
    const char* code;
    bool document;
  };
  // With a 150ms timeout and a 100ms interval, the deadline passes during the second sleep, so
  // most of the five running answers go unread.
  const Case cases[] = {
      {"no wait: a failure is only reported",
       {"get", "b1", "--kind", "quill"},
       {R"({"batch":{"status":"failed"}})"},
       "",
       "",
       true},
      {"no wait: even an empty state", {"get", "b1", "--kind", "quill"}, {R"({})"}, "", "", true},
      {"wait: no status",
       {"get", "b1", "--kind", "quill", "--wait"},
       {R"({"batch":{}})"},
       "Server returned no recognized status; inspect the resource before waiting",
       "unknown_job_state",
       false},
      {"wait: time runs out",
       {"get", "b1", "--kind", "quill", "--wait", "--timeout", "150ms", "--interval", "100ms"},
       std::vector<std::string>(5, R"({"batch":{"status":"running"}})"),
       "Job is still running; use the same ID to resume waiting",
       "wait_timeout",
       false},
      {"service error", {"get", "b1", "--kind", "quill"}, {}, "Tarn API 404 Not Found: gone", "not_found", false},
      {"flag after the id is taken as the id",
       {"get", "--kind", "quill", "b1"},
       {},
       "--kind must be quill, socials or publishing",
       "",
       false},
      {"interval too short",
       {"get", "b1", "--kind", "quill", "--interval", "50ms"},
       {},
       "timeout must be positive and interval at least 100ms",
       "",
       false},
      {"zero timeout",
       {"get", "b1", "--kind", "quill", "--timeout", "0s"},
       {},
       "timeout must be positive and interval at least 100ms",
       "",
       false},
      {"one word",
       {"get"},
       {},
       "usage: tarn jobs get <id> --kind quill|socials|publishing [--wait] [--timeout 2m]",
       "",
       false},
      {"other word",
       {"list", "x"},
       {},
       "usage: tarn jobs get <id> --kind quill|socials|publishing [--wait] [--timeout 2m]",
       "",
       false},
  };
  for (const Case& c : cases) {
    Jobs j;
    j.transport.allow_unused_stubs();  // a wait may end before every answer is read
    const std::string url = j.url("/api/quill/batch?id=b1&product=my-game");
    for (const std::string& a : c.answers) j.transport.on("GET", url, Reply::json(200, a));
    // With no answers, the URL gets a 404 instead. Cases refused before any request never read it;
    // the service error case turns it into not_found.
    if (c.answers.empty()) j.transport.on("GET", url, Reply::text(404, "gone"));
    Error e = j.run(c.words);
    EXPECT_EQ(e.message(), c.error) << c.name;
    const CommandError* ce = find_command_error(e);
    EXPECT_EQ(ce == nullptr ? "" : ce->code, std::string(c.code)) << c.name;
    // Only the two cases without --wait write a document here; every error case in this table
    // leaves the output empty.
    EXPECT_EQ(!j.out.text().empty(), c.document) << c.name;
    // Only wait_timeout carries details, and they hold just the id and kind needed to resume.
    if (std::string(c.code) == "wait_timeout") {
      EXPECT_EQ(json::compact(*ce->details), R"({"id":"b1","kind":"quill"})");
    }
  }
}

// With no project selected, even an invalid kind gets the project error, which shows that
// resolution runs before the kind check.
TEST(RunJobs, ProjectComesBeforeTheKindCheck) {
  Jobs j;
  j.select_project("");
  EXPECT_EQ(j.run({"get", "1", "--kind", "nope"}).message(),
            "project is required; pass --project or run `tarn projects use <slug>`");
}

}  // namespace
}  // namespace tarn::commands
