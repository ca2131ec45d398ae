/*
 * Turns the words after a catalog operation into an Invocation in three passes. collect_pairs
 * takes the switches and splits every other word into name/value pairs. Input files are merged
 * into the body next. Then each remaining pair, in order, goes through apply_option to a path,
 * query, body or setting, falling back to the names that OperationNames derives from the
 * operation. complete_invocation then resolves the project, fills "product", validates non-GET
 * bodies against the input schema and checks the format.
 */
#include "runner/invocation.h"

#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

#include "runner/operation_path.h"
#include "runner/validate_input.h"
#include "cli/project_resolution.h"
#include "json/parse.h"
#include "json/plain_text.h"
#include "util/files.h"
#include "util/quote.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::runner {

namespace {

using Pair = std::pair<std::string, std::string>;

// Options use dashes where parameters use underscores: "start_date" becomes "--start-date".
std::string dashed(std::string_view name) { return replace_all(name, "_", "-"); }

// The option names an operation derives from its parameters and fields.
struct OperationNames {
  // Path parameter names are matched as they stand, without dashing; query and body map the dashed
  // option back to the original name.
  std::set<std::string> paths;               // used as they are
  std::map<std::string, std::string> query;  // option -> parameter
  std::map<std::string, std::string> body;   // option -> field
  // Points into operation.input, so it is valid only while that operation lives.
  const json::Object* properties = nullptr;  // the input schema's, if any

  explicit OperationNames(const catalog::Operation& operation) {
    for (std::string& name : path_parameters(operation.path)) paths.insert(std::move(name));
    for (const std::string& parameter : operation.query) query.emplace(dashed(parameter), parameter);
    // emplace keeps the first entry, so a form field wins over a schema property with the same
    // dashed name.
    for (const std::string& field : operation.form) body.emplace(dashed(field), field);
    if (const json::Value* p = operation.input.find("properties"); p != nullptr && p->is_object()) {
      properties = &p->as_object();
      for (const json::Member& member : *properties) body.emplace(dashed(member.key()), std::string(member.key()));
    }
  }

  bool has_property(std::string_view field) const { return properties != nullptr && properties->contains(field); }
  const json::Value* property(std::string_view field) const {
    return properties == nullptr ? nullptr : properties->find(field);
  }
};

// The first pass: switches, and every other word as a name/value pair.
Error collect_pairs(const std::vector<std::string>& words, Invocation& inv, std::vector<Pair>& pairs) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Accepted and dropped: they change nothing in the invocation.
    if (word == "--json" || word == "--no-input") continue;
    if (word == "--stream") {
      inv.stream = true;
      continue;
    }
    if (word == "--all") {
      inv.all = true;
      continue;
    }
    if (word == "--dry-run") {
      inv.dry = true;
      continue;
    }
    // Positional words are refused; every value must follow an option.
    if (!starts_with(word, "--")) {
      return Error::plain("unexpected argument " + quote(word) + "; use --help for this operation");
    }
    std::string rest = word.substr(2);
    // Splits at the first '=', so "--set=a=1" gives name "set" and value "a=1".
    if (std::size_t eq = rest.find('='); eq != std::string::npos) {
      pairs.emplace_back(rest.substr(0, eq), rest.substr(eq + 1));
      continue;
    }
    // The next word is the value, whatever it looks like.
    if (i + 1 >= words.size()) return Error::plain("--" + rest + " requires a value");
    // "--project --all" sets the project to "--all" rather than turning on the switch.
    pairs.emplace_back(rest, words[++i]);
  }
  return {};
}

Error apply_input_file(const std::string& source, const InputReader& read_stdin, json::Object& body) {
  // One byte past the limit tells a text that fits from one that was cut.
  // Files have the same limit as standard input: a path may as well name
  // /dev/stdin, a pipe or an endless device.
  TRY_ASSIGN(const std::string text,
             source == "-" ? read_stdin(kInputLimit + 1) : read_file_up_to(source, kInputLimit + 1));
  // Reading one byte past the limit tells a text that fits from one that was cut short.
  if (text.size() > kInputLimit) {
    if (source == "-") {
      return Error::plain("--input - is larger than the 16 MiB (16777216 bytes) that standard input may hold");
    }
    return Error::plain("--input " + source +
                        " is larger than the 16 MiB (16777216 bytes) that an input file may hold");
  }
  auto decoded = json::parse(text);
  // The top level must be an object; an array or a scalar is refused.
  if (!decoded || !decoded->is_object()) return Error::plain("--input must contain a JSON object");
  // Top-level keys replace those already in the body, with no deep merge, so a later --input wins
  // on shared keys.
  for (json::Member& member : decoded->as_object()) body.set(member.key(), std::move(member.value));
  return {};
}

// An option named after a path parameter, query parameter or body field.
Error apply_operation_option(const OperationNames& names, const std::string& name, const std::string& value,
                             Invocation& inv) {
  if (names.paths.count(name) != 0) {
    inv.paths[name] = value;
    return {};
  }
  // A name that is both a query parameter and a body field goes to the query.
  if (auto q = names.query.find(name); q != names.query.end()) {
    inv.query[q->second] = {value};
    return {};
  }
  if (auto b = names.body.find(name); b != names.body.end()) {
    const std::string& field = b->second;
    const json::Value* schema = names.property(field);
    const json::Value* type = schema != nullptr && schema->is_object() ? schema->find("type") : nullptr;
    // String-typed fields take the text verbatim, so "--name 42" stays "42"; other fields are
    // parsed as JSON, so "--count 5" gives the number 5.
    if (type != nullptr && type->is_string() && type->as_string() == "string") {
      inv.body.set(field, value);
      return {};
    }
    if (auto decoded = json::parse(value)) {
      inv.body.set(field, std::move(*decoded));
      return {};
    }
    // A typed field whose value is not JSON is an error naming the type; an untyped field falls
    // back to the raw string.
    if (type != nullptr) return Error::plain("--" + name + " needs a JSON " + json::plain_text(*type));
    inv.body.set(field, value);
    return {};
  }
  return Error::plain("unknown flag --" + name + "; use --help, --input, --query name=value or --set field=JSON");
}

// The third pass: every pair but the input files, in command-line order.
Error apply_option(const catalog::Operation& operation, const OperationNames& names, const Pair& pair, Invocation& inv,
                   std::string& project) {
  const auto& [name, value] = pair;
  // Input files were already applied in the second pass.
  if (name == "input") return {};
  if (name == "at") {
    if (!names.has_property("scheduled_for")) return Error::plain("--at is only supported by schedule operations");
    inv.body.set("scheduled_for", value);
  } else if (name == "from") {
    inv.query["start_date"] = {value};
  } else if (name == "to") {
    inv.query["end_date"] = {value};
  } else if (name == "set") {
    std::size_t eq = value.find('=');
    // eq == 0 rejects an empty field name, as in "--set =1".
    if (eq == std::string::npos || eq == 0) return Error::plain("--set needs field=JSON");
    std::string field = value.substr(0, eq);
    auto decoded = json::parse(std::string_view(value).substr(eq + 1));
    if (!decoded) return Error::plain("--set " + field + " requires a JSON value");
    inv.body.set(field, std::move(*decoded));
  } else if (name == "query") {
    std::size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) return Error::plain("--query needs name=value");
    // --query appends, so repeating it gives several values; named query options replace (one
    // value each).
    inv.query[value.substr(0, eq)].push_back(value.substr(eq + 1));
  } else if (name == "project") {
    project = value;
  } else if (name == "file") {
    // --file fills a path parameter when the path has one named "file"; otherwise it names the
    // upload.
    if (names.paths.count("file") != 0) {
      inv.paths["file"] = value;
    } else {
      inv.file = value;
    }
  } else if (name == "upload") {
    inv.file = value;
  } else if (name == "file-field") {
    inv.upload_field = value;
  } else if (name == "output") {
    inv.output = value;
  } else if (name == "fields") {
    inv.fields = value;
  } else if (name == "format") {
    inv.format = value;
  } else if (name == "timeout") {
    auto d = parse_duration(value);
    // Unparsable, zero and negative durations are all refused.
    if (!d || *d <= Duration::zero()) return Error::plain("invalid --timeout");
    inv.timeout = *d;
  } else if (name == "idempotency-key") {
    if (!operation.idempotency) {
      return Error::plain("this operation does not support durable idempotency; do not retry an uncertain write");
    }
    inv.idempotency = value;
  } else if (name == "if-match") {
    return Error::plain("If-Match is not supported; use the operation's expected_revision input where available");
  } else {
    return apply_operation_option(names, name, value, inv);
  }
  return {};
}

}  // namespace

// Reads file descriptor 0 in chunks of at most 64 KiB until end of input or `limit` bytes; EINTR
// retries, and the result never exceeds `limit`.
Result<std::string> read_standard_input(std::size_t limit) {
  std::string out;
  char buffer[65536];
  while (out.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - out.size());
    ssize_t n = ::read(0, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::system("read", "/dev/stdin", errno);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

Result<Invocation> parse_invocation(const cli::App& app, const std::vector<std::string>& words,
                                    const catalog::Operation& operation, const InputReader& read_stdin) {
  Invocation inv;
  inv.body = operation.defaults;
  const OperationNames names(operation);

  std::vector<Pair> pairs;
  TRY(collect_pairs(words, inv, pairs));

  // Input files first, so that every option overrides every file.
  for (const Pair& pair : pairs) {
    if (pair.first != "input") continue;
    TRY(apply_input_file(pair.second, read_stdin, inv.body));
  }

  std::string project;
  for (const Pair& pair : pairs) {
    TRY(apply_option(operation, names, pair, inv, project));
  }
  return complete_invocation(app, operation, std::move(inv), project);
}

Result<Invocation> complete_invocation(const cli::App& app, const catalog::Operation& operation, Invocation inv,
                                       std::string project) {
  // Operations marked as needing a project always get "product" from resolve_project; others get
  // it only when --project was given.
  if (operation.project) {
    TRY_ASSIGN(project, commands::resolve_project(app, project));
    inv.query["product"] = {project};
  } else if (!project.empty()) {
    inv.query["product"] = {project};
  }

  if (operation.method != "GET") {
    const json::Value* properties = operation.input.find("properties");
    const bool takes_product = properties != nullptr && properties->find("product") != nullptr;
    // The project is copied into the body only when the schema declares "product" and the body
    // lacks it, so an explicit field is kept.
    if (!project.empty() && takes_product && !inv.body.contains("product")) {
      inv.body.set("product", project);
    }
    TRY(validate_input(json::Value(inv.body), operation.input, ""));
  }

  // The format is checked last, after project resolution and validation.
  if (inv.format != "json" && inv.format != "csv" && inv.format != "ndjson") {
    return Error::plain("--format must be json, csv or ndjson");
  }
  return inv;
}

}  // namespace tarn::runner
