/*
 * Runs `tarn jobs get`. It resolves the project, looks up the endpoint and id parameter for the
 * job kind, then sends GET requests: once without --wait, or repeatedly until the job reaches a
 * terminal state. job_state pulls the status text out of the response and classify_job_state sorts
 * it into Running, Succeeded or Failed; run_jobs_get uses both to decide when to stop. Every stop
 * produces one tarn.jobs.v1 document that carries the raw response, with a job_failed error
 * attached when a waited-for job fails. One deadline context built from --timeout bounds both the
 * requests and the sleeps between them.
 */
#include "commands/jobs/jobs.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "cli/flags.h"
#include "cli/output.h"
#include "cli/project_option.h"
#include "cli/project_resolution.h"
#include "client/command_error.h"
#include "json/parse.h"
#include "util/duration.h"
#include "util/progress.h"
#include "util/query_string.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

// parse_jobs_get returns this when no words follow `get`, and jobs_usage returns it for any call;
// the tests compare the text exactly.
constexpr const char* kUsage = "usage: tarn jobs get <id> --kind quill|socials|publishing [--wait] [--timeout 2m]";

// One row for each kind that run_jobs_get accepts: the endpoint path, and the name of the query
// parameter that carries the job id (jobId for socials, id for the others).
struct JobKind {
  std::string_view kind;
  std::string_view path;
  std::string_view id_parameter;
};

// Searched by run_jobs_get; a kind with no row here gets the --kind error. For example, kind
// quill, id b1 and project my-game give /api/quill/batch?id=b1&product=my-game.
constexpr JobKind kJobKinds[] = {
    {"quill", "/api/quill/batch", "id"},
    {"socials", "/api/socials/ingest/status", "jobId"},
    {"publishing", "/api/publishing/publications", "id"},
};

// Builds a command error with a machine-readable code. run_jobs_get uses it for job_failed,
// unknown_job_state and wait_timeout; only wait_timeout passes details.
Error structured(std::string code, std::string message, std::optional<json::Value> details = std::nullopt) {
  CommandErrorExtras extras;
  extras.details = std::move(details);
  return command_error(std::move(code), std::move(message), std::move(extras));
}

}  // namespace

// Any other kind, such as "other" in the tests, reads "status". Lower-casing here is what lets
// classify_job_state use exact lower-case words: "Completed" becomes "completed" and counts as
// success.
std::string job_state(const json::Value& response, std::string_view kind) {
  std::string_view path = kind == "quill" ? "batch.status" : kind == "publishing" ? "publication.status" : "status";
  // The dotted path walks nested objects. A missing step, or a response that is a top-level array,
  // yields nothing, so the state comes back empty.
  auto found = cli::select_fields(response, path);
  if (!found || !found->is_string()) return {};
  return to_lower_ascii(found->as_string());
}

// Exact, case-sensitive comparison against two fixed word lists. Everything else counts as
// Running, including the empty string and words like "queued", so callers must lower-case first.
// "partial" and "completed_with_errors" count as failures, not successes.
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

namespace {

// Each entry pairs option metadata with a lambda that returns the JobsOptions field it fills.
// --kind lists its choices but is marked checked_by_command; run_jobs_get does that check against
// kJobKinds. Timeout and interval are read as Duration values, with defaults 2m and 2s.
cli::OptionTable<JobsOptions> jobs_get_table() {
  using cli::OptionType;
  return {
      {{.name = "id",
        .help = "Job id returned by the operation that started it",
        .positional = true,
        .required = true},
       [](JobsOptions& o) -> std::string& { return o.id; }},
      {cli::project_option(),
       [](JobsOptions& o) -> std::string& { return o.project; }},
      {{.name = "kind",
        .help = "quill, socials or publishing",
        .choices = {"quill", "socials", "publishing"},
        .required = true,
        .checked_by_command = true},
       [](JobsOptions& o) -> std::string& { return o.kind; }},
      {{"wait", OptionType::Switch, "Wait for terminal status", "false"},
       [](JobsOptions& o) -> bool& { return o.wait; }},
      {{"timeout", OptionType::Duration, "Maximum total wait", "2m"},
       [](JobsOptions& o) -> Duration& { return o.timeout; }},
      {{"interval", OptionType::Duration, "Polling interval", "2s"},
       [](JobsOptions& o) -> Duration& { return o.interval; }},
      {{.name = "json", .type = OptionType::Switch, .help = "JSON output", .default_text = "true",
        .command_line_only = true},
       [](JobsOptions& o) -> bool& { return o.json; }},
  };
}

// The words after "jobs get": the id, then options; words after the
// options are ignored.
Result<JobsOptions> parse_jobs_get(cli::App& app, const std::vector<std::string>& words) {
  // With no words there is no id, so the usage text is returned before any option parsing.
  if (words.empty()) return Error::plain(kUsage);
  std::vector<std::string> ignored;
  // Only the words after the first are parsed as options, and words left over are collected and
  // dropped. The first word is always the id, so `get --kind quill b1` makes "--kind" the id, and
  // the run then refuses the kind.
  auto options = cli::parse_options(jobs_get_command().options, jobs_get_command().phrase,
                                    std::vector<std::string>(words.begin() + 1, words.end()), app.err, &ignored);
  // The first word becomes the id, whatever the parser filled into it.
  if (options) options->id = words[0];
  return options;
}

cli::CommandResult run_jobs_get(cli::App& app, const ContextPtr& ctx, const JobsOptions& options) {
  const std::string& id = options.id;
  const std::string& kind = options.kind;
  const Duration timeout = options.timeout;
  const Duration interval = options.interval;
  // Checked before the project is resolved or any request is sent. The 100ms floor limits how
  // often the server is polled; --timeout 0s and --interval 50ms both fail here.
  if (timeout <= Duration::zero() || interval < std::chrono::milliseconds(100)) {
    return Error::plain("timeout must be positive and interval at least 100ms");
  }
  // Project resolution runs before the kind lookup, so a missing project is reported even when
  // --kind is invalid.
  TRY_ASSIGN(auto resolved, resolve_project(app, options.project));
  const JobKind* job = nullptr;
  for (const JobKind& k : kJobKinds) {
    if (k.kind == kind) job = &k;
  }
  if (job == nullptr) return Error::plain("--kind must be quill, socials or publishing");
  // encode_query builds the query: socials, id "j 1" and project my-game give
  // /api/socials/ingest/status?jobId=j+1&product=my-game.
  const std::string path =
      std::string(job->path) + "?" + encode_query({{std::string(job->id_parameter), id}, {"product", resolved}});

  // One deadline bounds every request and the whole wait.
  ContextPtr deadline = Context::with_timeout(ctx, timeout);
  ProgressScope progress(progress_or_silent(app.client->progress));
  // Start point for the elapsed seconds shown in the progress line; steady_clock keeps wall-clock
  // changes out of the count.
  const auto started = std::chrono::steady_clock::now();
  while (true) {
    // Every poll is bounded by the deadline context. A request or parse failure ends the command
    // with that error; there is no retry here.
    TRY_ASSIGN(auto body, app.client->request_json(deadline, "GET", path));
    TRY_ASSIGN(auto response, json::parse(body));
    const std::string state = job_state(response, kind);
    const JobStateClass state_class = classify_job_state(state);
    const bool terminal = state_class != JobStateClass::Running;

    // Without --wait, the first response is reported whatever its state, even empty or failed, and
    // no error is attached. With --wait, only a terminal state gets here.
    if (!options.wait || terminal) {
      progress->clear();
      json::Object document = json::Object::record({{"contract", "tarn.jobs.v1"},
                                                    {"id", id},
                                                    {"kind", kind},
                                                    {"status", state},
                                                    {"terminal", terminal},
                                                    {"success", state_class == JobStateClass::Succeeded},
                                                    {"data", std::move(response)}});
      cli::CommandOutput output = cli::CommandOutput::of_document(std::move(document));
      // Only a failure seen while waiting is an error, and the document is returned along with it,
      // so the caller gets both the data and job_failed.
      if (options.wait && state_class == JobStateClass::Failed) {
        output.error = structured("job_failed", "Job finished with status " + state);
      }
      return output;
    }
    // An empty state classifies as Running, so a waiting caller would poll until the timeout; it
    // is refused at once instead.
    if (state.empty()) {
      return structured("unknown_job_state",
                        "Server returned no recognized status; inspect the resource before waiting");
    }
    // The elapsed time moves on at least once a second while waiting.
    bool ended = false;
    // Sleeps in steps of at most one second so the elapsed count keeps updating. An interval of
    // 2.5s sleeps 1s, 1s, then 0.5s; an interval of 100ms sleeps once for 100ms. A truthy result
    // from sleep_for ends both this loop and the wait.
    for (auto waited = Duration::zero(); !ended && waited < interval;) {
      auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      progress->show("Job " + id + " is " + state + ", waiting " + format_seconds(std::floor(elapsed)));
      Duration step = std::min<Duration>(interval - waited, std::chrono::seconds(1));
      ended = static_cast<bool>(deadline->sleep_for(step));
      waited += step;
    }
    // The details hold the id and kind, so the caller can run the same command again to resume;
    // nothing is sent to cancel the job.
    if (ended) {
      return structured("wait_timeout", "Job is still " + state + "; use the same ID to resume waiting",
                        json::Object{{"id", id}, {"kind", kind}});
    }
  }
}

// What an agent is told before a wait begins.
std::string waiting_note(const json::Object& arguments) {
  // Serves as the tool's note. It returns text only when the arguments hold wait as boolean true
  // and id as a string: {"wait":true,"id":"b1"} gives "waiting for job b1"; anything else gives an
  // empty note.
  const json::Value* wait = arguments.find("wait");
  const json::Value* id = arguments.find("id");
  if (wait == nullptr || !wait->is_bool() || !wait->as_bool() || id == nullptr || !id->is_string()) return {};
  return "waiting for job " + std::string(id->as_string());
}

}  // namespace

// A function-local static, built on the first call and shared by every caller afterwards. The
// facts supply the listing row, the help line and the tool entry; the tool's output schema names
// the fields that run_jobs_get writes into its document.
const cli::CommandDeclaration<JobsOptions>& jobs_get_command() {
  static const cli::CommandDeclaration<JobsOptions> command{"jobs get", jobs_get_table(), parse_jobs_get, run_jobs_get,
      cli::CommandFacts{.listed = {{24, "jobs.get", "jobs get", "read",
        "tarn jobs get <id> --kind quill|socials|publishing [--project ID] [--wait --timeout 2m]",
        "Inspect or wait for a durable job; timeout retains its ID"}},
       .help = {{cli::HelpSection::Automation, 26, R"(jobs get <id> --kind quill|socials|publishing --wait)"}},
       .tool = cli::ToolFacts{.name = "job",
                         .title = "Background job",
                         .description = "Inspect a durable background job, or wait for it to finish (wait=true); a timed-out wait keeps the "
                                        "job running and its id valid.",
                         .toolset = "jobs",
                         .position = 15,
                         .output_schema = [] {
             return cli::contract_schema("tarn.jobs.v1", {{"id", "string"}, {"kind", "string"}, {"status", "string"},
                                                          {"terminal", "boolean"}, {"success", "boolean"}});
           },
                         .note = waiting_note}}};
  return command;
}

// Ignores its arguments and always refuses with the usage text.
Error jobs_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain(kUsage); }

}  // namespace tarn::commands
