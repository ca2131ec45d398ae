/*
 * Implements `tarn jobs get`, which reads a background job's status from one of three endpoints
 * and can poll until the job ends. The job kind chooses the endpoint path and the query parameter
 * that carries the id. In job_state, the kind also decides where the status sits in the response.
 * classify_job_state maps the lowercased status to succeeded, failed or running. run_jobs parses
 * flags and resolves the project, then loops: fetch, classify, and either print the wrapped
 * response or sleep for one interval under a single deadline.
 */
#include "commands/jobs.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/command_error.h"
#include "cli/flags.h"
#include "cli/output.h"
#include "cli/project_resolution.h"
#include "json/parse.h"
#include "util/duration.h"
#include "util/progress.h"
#include "util/query_string.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

constexpr const char* kUsage = "usage: tarn jobs get <id> --kind quill|socials|publishing [--wait] [--timeout 2m]";

struct JobKind {
  std::string_view kind;
  std::string_view path;
  std::string_view id_parameter;
};

// Each kind sends the id under its own parameter name, next to "product" set to the project. For
// example, the socials kind sends jobId=<id>.
constexpr JobKind kJobKinds[] = {
    {"quill", "/api/quill/batch", "id"},
    {"socials", "/api/socials/ingest/status", "jobId"},
    {"publishing", "/api/publishing/publications", "id"},
};

Error structured(std::string code, std::string message, std::optional<json::Value> details = std::nullopt) {
  CommandErrorExtras extras;
  extras.details = std::move(details);
  return command_error(std::move(code), std::move(message), std::move(extras));
}

}  // namespace

std::string job_state(const json::Value& response, std::string_view kind) {
  // The quill kind reads batch.status and the publishing kind reads publication.status. Any other
  // kind, which here means socials, reads a top-level status.
  std::string_view path = kind == "quill" ? "batch.status" : kind == "publishing" ? "publication.status" : "status";
  auto found = cli::select_fields(response, path);
  // A missing or non-string status gives an empty state. That state classifies as Running.
  if (!found || !found->is_string()) return {};
  return to_lower_ascii(found->as_string());
}

// Matches exactly against lowercase words. "Completed" from the server is lowercased first and
// counts as Succeeded. Any state not listed, such as "queued" or an empty state, counts as
// Running.
JobStateClass classify_job_state(std::string_view state) {
  for (std::string_view s : {"success", "complete", "completed", "succeeded", "published"}) {
    if (state == s) return JobStateClass::Succeeded;
  }
  for (std::string_view s :
       {"error", "failed", "partial", "canceled", "cancelled", "partially_published", "completed_with_errors"}) {
    if (state == s) return JobStateClass::Failed;
  }
  return JobStateClass::Running;
}

Error run_jobs(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // The job id must directly follow "get". Every later word goes to the flag parser.
  if (words.size() < 2 || words[0] != "get") return Error::plain(kUsage);
  const std::string& id = words[1];

  std::string project;
  std::string kind;
  bool wait = false;
  Duration timeout{};
  Duration interval{};
  bool json_output = true;
  cli::FlagSet flags("jobs get");
  flags.add_string("project", &project, "", "Project slug (defaults to `tarn projects use` selection)");
  flags.add_string("kind", &kind, "", "quill, socials or publishing");
  flags.add_bool("wait", &wait, false, "Wait for terminal status");
  flags.add_duration("timeout", &timeout, std::chrono::minutes(2), "Maximum total wait");
  flags.add_duration("interval", &interval, std::chrono::seconds(2), "Polling interval");
  flags.add_bool("json", &json_output, true, "JSON output");
  if (auto e = flags.parse(std::vector<std::string>(words.begin() + 2, words.end()), app.err)) return e;

  // Checked before any request, so a bad --timeout or --interval never reaches the server.
  if (timeout <= Duration::zero() || interval < std::chrono::milliseconds(100)) {
    return Error::plain("timeout must be positive and interval at least 100ms");
  }
  // The project is resolved before the kind is checked, so a project error is reported first.
  auto resolved = resolve_project(app, project);
  if (!resolved) return resolved.error();
  const JobKind* job = nullptr;
  for (const JobKind& k : kJobKinds) {
    if (k.kind == kind) job = &k;
  }
  if (job == nullptr) return Error::plain("--kind must be quill, socials or publishing");
  const std::string path =
      std::string(job->path) + "?" + encode_query({{std::string(job->id_parameter), id}, {"product", *resolved}});

  // One deadline bounds every request and the whole wait.
  ContextPtr deadline = Context::with_timeout(ctx, timeout);
  ProgressScope progress(progress_or_silent(app.client->progress));
  const auto started = std::chrono::steady_clock::now();
  while (true) {
    // Every request runs under the shared deadline, so a slow response also uses up the wait
    // budget.
    auto body = app.client->request_json(deadline, "GET", path);
    if (!body) return body.error();
    auto response = json::parse(*body);
    if (!response) return response.error();
    const std::string state = job_state(*response, kind);
    const JobStateClass state_class = classify_job_state(state);
    const bool terminal = state_class != JobStateClass::Running;

    // Without --wait, the loop prints after the first fetch whatever the state is. With --wait, it
    // prints only once the state is terminal.
    if (!wait || terminal) {
      progress->clear();
      json::Object document = json::Object::record({{"contract", "tarn.jobs.v1"},
                                                    {"id", id},
                                                    {"kind", kind},
                                                    {"status", state},
                                                    {"terminal", terminal},
                                                    {"success", state_class == JobStateClass::Succeeded},
                                                    {"data", std::move(*response)}});
      if (auto e = cli::write_json(app.out, document)) return e;
      // A failed state becomes an error only in wait mode, and only after the document has been
      // written.
      if (wait && state_class == JobStateClass::Failed) {
        return structured("job_failed", "Job finished with status " + state);
      }
      return {};
    }
    // In wait mode, a state the server never reports would otherwise poll until the deadline, so
    // an empty state stops at once.
    if (state.empty()) {
      return structured("unknown_job_state",
                        "Server returned no recognized status; inspect the resource before waiting");
    }
    // The elapsed time moves on at least once a second while waiting.
    bool ended = false;
    // Sleeps in slices of at most one second, refreshing the progress line before each slice. For
    // example, a 2.5s interval gives slices of 1s, 1s and 0.5s.
    for (auto waited = Duration::zero(); !ended && waited < interval;) {
      auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      progress->show("Job " + id + " is " + state + ", waiting " + format_seconds(std::floor(elapsed)));
      Duration step = std::min<Duration>(interval - waited, std::chrono::seconds(1));
      // A truthy sleep result means the deadline interrupted the wait. The loop stops and reports
      // a timeout.
      ended = static_cast<bool>(deadline->sleep_for(step));
      waited += step;
    }
    if (ended) {
      // The details repeat the id and kind, so the same `jobs get` can be run again to keep
      // waiting.
      return structured("wait_timeout", "Job is still " + state + "; use the same ID to resume waiting",
                        json::Object{{"id", id}, {"kind", kind}});
    }
  }
}

}  // namespace tarn::commands
