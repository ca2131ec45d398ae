/*
 * Runs one API operation for the command line. Its words become an invocation, the path is filled
 * and the query appended. The run then takes one of three courses: it prints a dry-run preview, it
 * streams events straight to the output, or it sends the request. A sent request ends in one of
 * these ways: a saved-file summary; JSON shaped straight from the answer's text; or a parsed tree,
 * narrowed by --fields and wrapped in the success envelope unless the format is CSV or NDJSON.
 * That tree is checked and then written to the output or to a new file. The usage and capabilities
 * operations are built here as GET operations. They run the same way, from command-line words or
 * from declared options whose answer is captured as text.
 */
#include "runner/run_operation.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "cli/output.h"
#include "cli/project_option.h"
#include "cli/raw_output.h"
#include "client/command_error.h"
#include "client/multipart_upload.h"
#include "json/document_writer.h"
#include "json/encode.h"
#include "json/parse.h"
#include "json/raw_text.h"
#include "json/text_validator.h"
#include "runner/catalog_prefix.h"
#include "runner/operation_path.h"
#include "runner/redact_input.h"
#include "util/new_file_writer.h"
#include "util/quote.h"
#include "util/try.h"

namespace tarn::runner {

namespace {

// Stamped on dry-run documents, success envelopes and saved-file summaries alike.
constexpr std::string_view kContract = "tarn.commands.v1";

// `query` lists the only query names the operation accepts (capabilities takes none, so --days is
// refused), and the input schema declares no properties.
catalog::Operation builtin_operation(std::string id, std::string path, std::vector<std::string> query) {
  catalog::Operation op;
  // id is copied here before it is moved into command; in the other order id would be read after
  // the move.
  op.id = id;
  op.command = std::move(id);
  op.method = "GET";
  op.path = std::move(path);
  op.query = std::move(query);
  op.input = json::Object{{"properties", json::Object{}}, {"type", "object"}};
  return op;
}

// Empty when the key is absent or has no values; for "product" that yields the envelope's project
// "" on calls that are not project-scoped.
std::string first_value(const std::map<std::string, std::vector<std::string>>& query, const std::string& key) {
  auto it = query.find(key);
  return it == query.end() || it->second.empty() ? std::string() : it->second.front();
}

// Describes the request without sending it. The body passes through redact_input so that secret
// values are not printed, and "file" is the upload path as given, never opened.
json::Value dry_run_document(const cli::App& app, const catalog::Operation& op, const runner::Invocation& inv,
                             const std::string& path) {
  return json::Object{{"contract", kContract},
                      {"effect", op.effect},
                      {"file", inv.file},
                      {"host", app.host},
                      {"input", runner::redact_input(inv.body)},
                      {"method", op.method},
                      {"operation", op.id},
                      {"path", path},
                      {"preview_only", true},
                      {"server_validated", false}};
}

// A project of "" gives agent_context "tarn context" without --project. request_id comes from the
// answer's headers, and the test finds it under "X-Request-ID", so the lookup ignores case.
json::Value success_envelope(const cli::App& app, const catalog::Operation& op, const std::string& project,
                             json::Value data, const client::Headers& headers) {
  json::Object provenance{
      {"agent_context", project.empty() ? std::string("tarn context") : "tarn context --project " + project},
      {"freshness_note",
       "generated_at is response time; inspect dataset coverage and tarn context --topic analytics for freshness"},
      {"generated_at", format_utc_seconds(app.clock.now())},
      {"host", app.host},
      {"invocation_id", app.client->invocation_id},
      {"request_id", headers.get("X-Request-Id")},
  };
  // Members of an initializer list are copies: the data (possibly a large
  // tree) is moved in afterwards.
  json::Object envelope{{"command", op.id}, {"contract", kContract}, {"project", project}};
  envelope.set("data", std::move(data));
  envelope.set("provenance", std::move(provenance));
  return envelope;
}

// Stands for the answer in the envelope until the answer's text takes its
// place; a control character, so that no other text encodes alike.
constexpr std::string_view kDataSlot = "\x01tarn:answer\x01";

// A JSON answer is shaped from its own text (cli/raw_output.h) unless the
// caller takes documents as values or several fields make a new object.
bool shaped_in_place(const Writer& out, const runner::Invocation& inv) {
  // For example, --fields rows stays on the raw text, while --fields rows,total goes through a
  // parsed tree.
  return dynamic_cast<const json::DocumentWriter*>(&out) == nullptr && inv.fields.find(',') == std::string::npos;
}

Error write_in_place(cli::App& app, const catalog::Operation& op, const runner::Invocation& inv,
                     client::ExecuteResponse& response, Writer& out) {
  // Uses the validity the client already worked out, when there is one, rather than scanning the
  // body again.
  const bool valid = response.json_valid ? *response.json_valid : json::valid_text(response.body);
  if (!valid) {
    // The text is kept whole: an answer that is not JSON is saved as it came.
    if (!inv.output.empty()) return cli::save_output(inv.output, response.body);
    return command_error("output_required",
                         "This operation returns a file or stream; pass --output <path> to save it.");
  }
  response.ends.attach(response.body);
  // data stands for the answer's text with its ends, not a parsed tree; --fields then narrows it
  // to a part of that text.
  json::RawValue data(response.body, &response.ends);
  if (!inv.fields.empty()) {
    TRY_ASSIGN(data, cli::select_raw(data, inv.fields));
  }
  // Every check of the format runs before the first byte is written.
  TRY_ASSIGN(const auto shaped, cli::RawShapedOutput::check(inv.format, data));
  json::Value document;
  // CSV and NDJSON print bare rows, so their document stays null and carries no envelope.
  if (inv.format != "csv" && inv.format != "ndjson") {
    // The envelope holds the slot string where data belongs; shaped.write puts the selected answer
    // text in the slot's place, so a large answer is never built as a tree.
    document = success_envelope(app, op, first_value(inv.query, "product"), json::Value(kDataSlot), response.headers);
  }
  auto write = [&](Writer& to) { return shaped.write(to, document, kDataSlot); };
  // write_new_file creates the file, matching the earlier refusal of an existing path.
  if (!inv.output.empty()) return write_new_file(inv.output, write);
  return write(out);
}

// Output files are always new. Refusing an existing one before the request
// keeps a write that succeeded from being reported as a failure afterwards.
Error refuse_existing_output(const std::string& path) {
  // lstat does not follow links, so a symbolic link at the path, even a dangling one, also counts
  // as existing; the error reads "open <path>: file exists".
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return Error::system("open", path, EEXIST);
  return {};
}

}  // namespace

// Only "days" is accepted as a query option.
catalog::Operation usage_operation() { return builtin_operation("usage", "/api/cli/v1/usage", {"days"}); }

catalog::Operation capabilities_operation() {
  return builtin_operation("capabilities", "/api/cli/v1/capabilities", {});
}

// --help is looked for before any parsing, so it wins even where it would otherwise be taken as an
// option's value (as in "--fields --help").
Error run_operation(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
                    const catalog::Operation& operation, const runner::InputReader& read_stdin) {
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") return cli::write_json(app.out, operation.to_json());
  }
  TRY_ASSIGN(auto parsed, runner::parse_invocation(app, words, operation, read_stdin));
  return run_invocation(app, ctx, operation, parsed);
}

Error run_invocation(cli::App& app, const ContextPtr& ctx, const catalog::Operation& operation,
                     runner::Invocation& inv) {
  return run_invocation(app, ctx, operation, inv, app.out);
}

Error run_invocation(cli::App& app, const ContextPtr& ctx, const catalog::Operation& operation,
                     runner::Invocation& inv, Writer& out) {
  // Path parameters are filled first; query_suffix then encodes the query, e.g. user_id "u 1"
  // becomes "?user_id=u+1".
  TRY_ASSIGN(const std::string filled, fill_path(operation.path, inv.paths));
  const std::string path = filled + query_suffix(inv.query);

  // Returns before any request, upload opening or output-file check, so a missing upload file or a
  // taken output path does not stop a preview.
  if (inv.dry) return cli::write_json(out, dry_run_document(app, operation, inv, path));

  client::OperationRequest request;
  request.method = operation.method;
  request.path = path;
  // The body reader captures its own share of the upload, keeping it open for as long as the
  // request may call the reader.
  std::shared_ptr<client::MultipartUpload> upload;
  if (!inv.file.empty()) {
    TRY_ASSIGN(upload, client::MultipartUpload::open(inv.file, inv.upload_field, inv.body));
    request.content_type = upload->content_type();
    request.body_source = [upload](char* buffer, std::size_t size) { return upload->read(buffer, size); };
    request.body_size_hint = upload->size();
  } else if (operation.method != "GET") {
    request.content_type = "application/json";
    request.body = json::compact(inv.body);
  }
  // The key goes into the invocation's own headers, which is why inv is taken by non-const
  // reference.
  if (!inv.idempotency.empty()) inv.headers.set("Idempotency-Key", inv.idempotency);
  request.headers = inv.headers;

  // One deadline covers the whole call, every page of an --all fetch included.
  ContextPtr deadline = Context::with_timeout(ctx, inv.timeout);
  client::ApiClient& api = *app.client;

  // Chat messages always answer with a stream of events.
  if (inv.stream || operation.id == "chat.messages.create") return api.stream(deadline, request, out);

  if (!inv.output.empty()) {
    TRY(refuse_existing_output(inv.output));
  }
  client::ExecuteResponse response;
  // Only the body is filled for --all: the response's headers stay empty and nothing is reported
  // as saved.
  if (inv.all) {
    if (operation.method != "GET") return Error::plain("--all requires a read operation");
    TRY_ASSIGN(response.body, api.all_pages(deadline, path, inv.max_bytes));
  } else {
    // execute is given the output path and may save a download itself, reporting it in
    // response.saved.
    TRY_ASSIGN(response, api.execute(deadline, request, inv.output));
  }

  // The summary names the saved path and its sha256 in place of the content.
  if (response.saved) {
    return cli::write_json(out, json::Object{{"command", operation.id},
                                             {"contract", kContract},
                                             {"output", response.saved->path},
                                             {"sha256", response.saved->sha256}});
  }

  // An empty body skips this route, since there is no text to shape.
  if (!response.body.empty() && shaped_in_place(out, inv)) return write_in_place(app, operation, inv, response, out);

  json::Value data;
  if (response.body.empty()) {
    // For example, a 204 with no body is shown as data {"ok": true}.
    data = json::Object{{"ok", true}};
  } else if (!inv.output.empty()) {
    // The text is kept whole: an answer that is not JSON is saved as it came.
    auto decoded = json::parse(response.body);
    if (!decoded) return cli::save_output(inv.output, response.body);
    data = std::move(*decoded);
    // Swapping with an empty string releases the body's memory now that the tree holds the answer;
    // clear() would keep the capacity.
    std::string().swap(response.body);
  } else if (auto decoded = json::parse_releasing(response.body)) {
    data = std::move(*decoded);
  } else {
    return command_error("output_required",
                         "This operation returns a file or stream; pass --output <path> to save it.");
  }

  // Fields are selected before wrapping, so the envelope's data is the selection.
  if (!inv.fields.empty()) {
    TRY_ASSIGN(data, cli::select_fields(std::move(data), inv.fields));
  }
  if (inv.format != "csv" && inv.format != "ndjson") {
    data = success_envelope(app, operation, first_value(inv.query, "product"), std::move(data), response.headers);
  }
  // Every check of the format runs before the first byte is written.
  TRY_ASSIGN(const auto shaped, cli::ShapedOutput::check(inv.format, data));
  if (!inv.output.empty()) return write_new_file(inv.output, [&](Writer& file) { return shaped.write(file); });
  return shaped.write(out);
}

namespace {

// A built-in operation's run for declared options: the runner's path, its
// answer (the success envelope) kept as the output.
cli::CommandResult run_builtin(cli::App& app, const ContextPtr& ctx, const catalog::Operation& operation,
                               runner::Invocation inv, const std::string& project) {
  // The options are completed into an invocation as the command line would do it. The answer is
  // captured in a StringWriter and returned as JSON text, so it matches the command line's output
  // byte for byte.
  TRY_ASSIGN(auto completed, complete_invocation(app, operation, std::move(inv), project));
  StringWriter answer;
  TRY(run_invocation(app, ctx, operation, completed, answer));
  return cli::CommandOutput::of_json_text(answer.text());
}

cli::CommandResult run_usage_report(cli::App& app, const ContextPtr& ctx, const UsageOptions& options) {
  runner::Invocation inv;
  // A days value of 0 sends no query, leaving the choice to the service.
  if (options.days != 0) inv.query["days"] = {std::to_string(options.days)};
  return run_builtin(app, ctx, usage_operation(), std::move(inv), "");
}

cli::CommandResult run_capabilities_report(cli::App& app, const ContextPtr& ctx, const CapabilitiesOptions& options) {
  // The project, possibly empty, is handed to complete_invocation like --project.
  return run_builtin(app, ctx, capabilities_operation(), runner::Invocation{}, options.project);
}

}  // namespace

const cli::CommandDeclaration<UsageOptions>& usage_command() {
  // Built once on first call and returned by reference; --days is an integer bounded to 1..90.
  static const cli::CommandDeclaration<UsageOptions> command{
      "usage",
      {{{"days", cli::OptionType::Integer, "Days of activity to report (the service's default when not given)", "",
         {}, 1, 90},
        [](UsageOptions& o) -> long long& { return o.days; }}},
      nullptr,
      run_usage_report,
      cli::CommandFacts{.listed = {{4, "usage", "usage", "read",
        "tarn usage [--days 1..90]",
        "Organization owner/admin report of unsampled CLI activity and observed work"}},
       .help = {{cli::HelpSection::Account, 3, R"(usage --days 7)"}}}};
  return command;
}

const cli::CommandDeclaration<CapabilitiesOptions>& capabilities_command() {
  // Same pattern as usage_command, with the shared project option as its only option.
  static const cli::CommandDeclaration<CapabilitiesOptions> command{
      "capabilities",
      {{cli::project_option(),
        [](CapabilitiesOptions& o) -> std::string& { return o.project; }}},
      nullptr,
      run_capabilities_report,
      cli::CommandFacts{.listed = {{27, "capabilities", "capabilities", "read",
        "tarn capabilities [--project ID]",
        "Discover server operations, membership, modules and feature availability"}},
       .help = {{cli::HelpSection::Discovery, 33, R"(capabilities)"}}}};
  return command;
}

Error run_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_operation(app, ctx, words, usage_operation());
}

Error run_capabilities(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_operation(app, ctx, words, capabilities_operation());
}

Error run_catalog_operation(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // The leading words name the operation, and found->words counts them; the words after them are
  // its options.
  auto found = find_catalog_prefix(words);
  if (!found) {
    // With no words at all, the quoted name is empty.
    return Error::plain("unknown command " + quote(words.empty() ? std::string() : words[0]) + "; run `tarn help`");
  }
  std::vector<std::string> options(words.begin() + static_cast<long>(found->words), words.end());
  return run_operation(app, ctx, options, found->operation);
}

}  // namespace tarn::runner
