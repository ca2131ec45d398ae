/*
 * Works out "did you mean" suggestions after a failed run. known_phrases expands every alternative
 * spelling in the command table and the catalog into plain phrases, and nearest_phrases compares
 * the typed leading words with them word by word. corrections_for picks the kind of mistake from
 * the failure's message. That choice decides what the typed name is compared with: the usage a
 * flag set wrote, a catalog operation's parameters, the chart definitions or the known phrases.
 */
#include "program/corrections.h"

#include <algorithm>

#include "catalog/names.h"
#include "charts/host.h"
#include "client/command_error.h"
#include "runner/catalog_prefix.h"
#include "util/nearest_words.h"
#include "util/strings.h"

namespace tarn::program {

namespace {

// Options ("-x", "--days"), placeholders ("<id>", "[x]", "{y}"), quoted text, "name=value" pairs
// and empty tokens are not command words.
bool is_word(std::string_view w) {
  return !w.empty() && w[0] != '-' && w[0] != '<' && w[0] != '[' && w[0] != '{' && w[0] != '\'' &&
         w.find('=') == std::string_view::npos;
}

// "organizations list|current|use <id-or-name>" gives the three phrases.
void add_phrases_of(std::string_view text, std::vector<std::string>& out) {
  // One list of '|' alternatives per leading word; the first non-word ends the phrase, so
  // "organizations use <id-or-name>" has two positions.
  std::vector<std::vector<std::string>> alternatives;
  for (const std::string& word : split(text, " ")) {
    if (!is_word(word)) break;
    alternatives.push_back(split(word, "|"));
  }
  // Each position extends every phrase so far by each of its choices, so positions with 1 and 3
  // choices give 3 phrases.
  std::vector<std::string> phrases = {""};
  for (const auto& choices : alternatives) {
    std::vector<std::string> longer;
    for (const std::string& start : phrases) {
      for (const std::string& choice : choices) {
        // "help|--help|-h" passes as a whole word, so each choice is checked again and only "help"
        // survives.
        if (!is_word(choice)) continue;
        longer.push_back(start.empty() ? choice : start + " " + choice);
      }
    }
    // A position with no usable choice stops the expansion and keeps the shorter phrases already
    // built.
    if (longer.empty()) break;
    phrases = std::move(longer);
  }
  // The empty start phrase is dropped when no word was read, and a phrase already in `out` is not
  // added twice.
  for (std::string& p : phrases) {
    if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
  }
}

// Spaces plus one: "reviews graphs get" has 3 words.
std::size_t word_count(std::string_view phrase) { return static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1; }

// The first `n` words of `phrase`.
std::string leading_words(std::string_view phrase, std::size_t n) {
  const std::vector<std::string> words = split(phrase, " ");
  return join(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(std::min(n, words.size()))), " ");
}

// The text between the first pair of double quotes in `message`.
std::string quoted_in(std::string_view message) {
  const std::size_t open = message.find('"');
  const std::size_t close = open == std::string_view::npos ? open : message.find('"', open + 1);
  // With no opening quote, or no closing one, the result is empty.
  if (close == std::string_view::npos) return {};
  return std::string(message.substr(open + 1, close - open - 1));
}

}  // namespace

std::vector<std::string> known_phrases(cli::CommandTable table) {
  std::vector<std::string> phrases;
  for (const cli::BuiltinCommand& row : table) {
    if (!row.words.empty()) add_phrases_of(row.words, phrases);
    for (const cli::Command& command : row.commands) {
      for (const auto& listed : command.facts().listed) add_phrases_of(listed.command, phrases);
    }
    for (const cli::HelpLine* line : cli::help_lines(row)) add_phrases_of(line->text, phrases);
    for (const cli::Command& command : row.commands) {
      if (command.facts().labelled) add_phrases_of(command.phrase(), phrases);
    }
  }
  // Catalog names come after every row, so a phrase shared with a row keeps the row's earlier
  // place.
  for (const catalog::OperationName name : catalog::operation_names()) add_phrases_of(name.command, phrases);
  return phrases;
}

std::vector<std::string> nearest_phrases(const std::vector<std::string>& typed, const std::vector<std::string>& known) {
  std::vector<std::string> leading;
  // Leading words stop at the first option, so "wishlists histroy --days 3" compares only
  // "wishlists histroy".
  for (const std::string& w : typed) {
    if (!is_word(w)) break;
    leading.push_back(w);
  }
  // The longest run is tried first, at most four words, and the first length with any match wins;
  // with no leading words nothing is offered.
  for (std::size_t n = std::min<std::size_t>(leading.size(), 4); n >= 1; --n) {
    const std::string wanted = join(std::vector<std::string>(leading.begin(), leading.begin() + static_cast<long>(n)), " ");
    // Phrases of n words or more, cut to n, each word near its counterpart.
    std::vector<std::string> candidates;
    for (const std::string& phrase : known) {
      // Shorter phrases cannot match; longer ones are cut, so "reviews graphs get" also competes
      // as "reviews graphs" at n = 2.
      if (word_count(phrase) < n) continue;
      std::string cut = leading_words(phrase, n);
      if (std::find(candidates.begin(), candidates.end(), cut) == candidates.end()) candidates.push_back(std::move(cut));
    }
    std::vector<std::string> close;
    for (const std::string& candidate : candidates) {
      const std::vector<std::string> words = split(candidate, " ");
      // A candidate identical to what was typed is no correction; otherwise every word must equal
      // its counterpart or be one nearest_words offers for it.
      bool near = candidate != wanted;
      for (std::size_t i = 0; i < n && near; ++i) {
        near = words[i] == leading[i] || !nearest_words(leading[i], {words[i]}).empty();
      }
      if (near) close.push_back(candidate);
    }
    // Nearest first: fewest letters changed over the whole phrase.
    std::stable_sort(close.begin(), close.end(), [&](const std::string& a, const std::string& b) {
      return edit_distance(wanted, a) < edit_distance(wanted, b);
    });
    if (close.size() > 3) close.resize(3);
    // {"timline", "extra"}: at n = 2 no two-word phrase starts near "timline"; at n = 1 "timeline"
    // is near, giving {"timeline"}.
    if (!close.empty()) return close;
  }
  return {};
}

std::vector<std::string> usage_options(std::string_view usage) {
  std::vector<std::string> names;
  for (const std::string& line : split(usage, "\n")) {
    // Option lines begin with two blanks and a dash; description lines ("    \tTrailing ...") do
    // not.
    if (!starts_with(line, "  -")) continue;
    std::string name = line.substr(3);
    // The name ends at a blank or tab: "  -days int" gives "days", "  -h\tHelp" gives "h".
    name = name.substr(0, name.find_first_of(" \t"));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::vector<std::string> corrections_for(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
                                         const Error& failure, std::string_view error_output) {
  // A message matching none of the prefixes below gets no suggestions.
  const std::string message = command_line_error(failure).message;
  auto with_tarn = [](std::vector<std::string> found) {
    for (std::string& f : found) f = "tarn " + f;
    return found;
  };

  // An option of a flag set: its usage, just written, lists the known ones.
  if (starts_with(message, "flag provided but not defined: -")) {
    // The typed name is compared with the options that same flag set's usage listed.
    const std::string typed = message.substr(std::string_view("flag provided but not defined: -").size());
    std::vector<std::string> found = nearest_words(typed, usage_options(error_output));
    for (std::string& f : found) f = "--" + f;
    return found;
  }
  // An option of a catalog operation: its parameters, fields and the
  // options every operation takes.
  if (starts_with(message, "unknown flag --")) {
    // 15 is the length of "unknown flag --"; the name runs from there to the first ';', or to the
    // end.
    const std::string typed = message.substr(15, message.find(';') == std::string::npos ? std::string::npos : message.find(';') - 15);
    auto prefix = runner::find_catalog_prefix(words);
    // Without a catalog operation at the head of the words there are no parameters to compare
    // with.
    if (!prefix) return {};
    // Starts with the options every operation takes; each name added after has '_' turned into '-'
    // and is kept once.
    std::vector<std::string> taken_options = {"project", "input", "query", "set", "dry-run", "format", "fields",
                                            "output", "timeout", "no-input", "all", "stream", "idempotency-key"};
    auto add = [&](std::string name) {
      std::replace(name.begin(), name.end(), '_', '-');
      if (std::find(taken_options.begin(), taken_options.end(), name) == taken_options.end()) taken_options.push_back(name);
    };
    const catalog::Operation& operation = prefix->operation;
    for (const std::string& q : operation.query) add(q);
    for (const std::string& f : operation.form) add(f);
    // The input schema's top-level property names count as options; no object "properties" adds
    // none.
    if (const json::Value* p = operation.input.find("properties"); p != nullptr && p->is_object()) {
      for (const json::Member& m : p->as_object()) add(std::string(m.key()));
    }
    // Each "{name}" in the path adds name; a brace with no closing one after it is skipped.
    for (std::size_t open = operation.path.find('{'); open != std::string::npos; open = operation.path.find('{', open + 1)) {
      const std::size_t close = operation.path.find('}', open);
      if (close != std::string::npos) add(operation.path.substr(open + 1, close - open - 1));
    }
    std::vector<std::string> found = nearest_words(typed, taken_options);
    for (std::string& f : found) f = "--" + f;
    return found;
  }
  // A chart id: the chart definitions are the known ones.
  if (starts_with(message, "unknown chart ")) {
    const std::string typed = quoted_in(message);
    auto engine = app.chart_engine();
    if (!engine) return {};
    auto definitions = charts::Definitions(**engine, ctx);
    if (!definitions) return {};
    std::vector<std::string> ids;
    for (const charts::Definition& d : *definitions) ids.push_back(d.id);
    std::vector<std::string> found = nearest_words(typed, ids);
    // The whole command again, with the id put right.
    for (std::string& id : found) {
      std::vector<std::string> corrected = words;
      // Every word equal to the typed id is replaced, so "charts get revnue" with a chart
      // "revenue" gives "tarn charts get revenue".
      std::replace(corrected.begin(), corrected.end(), typed, id);
      id = "tarn " + join(corrected, " ");
    }
    return found;
  }
  // A command or sub-command: the phrases of the table and the catalog.
  const bool unknown_command = starts_with(message, "unknown ") && message.find("command ") != std::string::npos;
  // A group's usage counts as a mistake only when at least one word followed the first.
  const bool group_usage = starts_with(message, "usage: tarn ") && words.size() >= 2;
  const bool unknown_stream = starts_with(message, "unknown stream ");
  if (unknown_command || group_usage || unknown_stream) return with_tarn(nearest_phrases(words, known_phrases(app.commands)));
  return {};
}

}  // namespace tarn::program
