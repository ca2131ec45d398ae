/*
 * Turns one route path and HTTP method into an Operation. base_words maps the path to command
 * words, derive appends a verb where the last word does not already settle the operation, then
 * fills the other fields from the route's Shape and the rules lookups. fold_create may afterwards
 * shorten a command that ends in a folding verb plus "create", keeping the old id as an alias. Ids
 * come from dotted applied to the same words, so an id and its command differ only in their
 * separators.
 */
#include "catalog/derive.h"

#include <vector>

#include "catalog/rules.h"

namespace tarn::catalog {
namespace {

// Only the first occurrence is replaced; text without `from` is left unchanged.
void replace_first(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// Words without a space are returned whole, as their own last word.
std::string_view last_word(std::string_view words) {
  std::size_t space = words.rfind(' ');
  return space == std::string_view::npos ? words : words.substr(space + 1);
}

std::string describe(std::string_view words, std::string_view effect) {
  return std::string(words) + " (" + std::string(effect) + ")";
}

}  // namespace

std::string dotted(std::string_view words) {
  std::string out(words);
  for (char& c : out) {
    if (c == ' ') c = '.';
  }
  return out;
}

std::string base_words(std::string_view path) {
  if (auto named = named_route(path)) return std::string(*named);
  std::string words(path);
  // For example "/api/org/members" loses "/api/", becomes "org members" below, then "organizations
  // members".
  if (path.size() > 4 && path.starts_with("/api/")) words.erase(0, 5);
  for (char& c : words) {
    if (c == '/') c = ' ';
  }
  // The trailing space in each pattern makes it match only when another word follows.
  replace_first(words, "steam-page ", "steam store ");
  replace_first(words, "ai chat ", "chat ");
  if (words.starts_with("org ")) words.replace(0, 4, "organizations ");
  return words;
}

Operation derive(std::string_view path, std::string_view method, const Shape& entry) {
  std::string words = base_words(path);
  std::string_view last = last_word(words);
  // A route with several methods needs the verb to tell them apart even
  // when its last word is already one.
  if (!is_action_verb(last) || entry.methods.size() > 1) {
    std::string_view verb = method_verb(method);
    // For example a GET on a path ending in "items" gets "list" instead of the method's verb,
    // unless is_singular_noun accepts the word.
    if (method == "GET" && last.ends_with('s') && !is_singular_noun(last)) verb = "list";
    words += ' ';
    words += verb;
  }
  // Reading one publication by id, not a list.
  if (path == "/api/publishing/publications" && method == "GET") words = "publishing publications get";

  Operation op;
  op.id = dotted(words);
  op.command = words;
  op.effect = std::string(effect_for(path, method));
  std::string readable = words;
  // Hyphens become spaces only in the description; the id and command keep them.
  for (char& c : readable) {
    if (c == '-') c = ' ';
  }
  op.description = describe(readable, op.effect);
  op.method = std::string(method);
  op.path = std::string(path);
  op.project = !is_unscoped(path);
  op.query = entry.query;
  // additionalProperties is true, so bodies may carry fields beyond those in the entry's body map.
  op.input = json::Object{{"type", "object"}, {"properties", entry.body}, {"additionalProperties", true}};
  op.form = entry.form;
  op.source = entry.source;
  op.idempotency = is_idempotent(path, method);
  return op;
}

void fold_create(Operation& op) {
  std::vector<std::string_view> words;
  std::string_view rest = op.command;
  // Splitting on ASCII white space means runs of blanks collapse: the rebuilt command has single
  // spaces.
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  while (true) {
    std::size_t start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(kBlanks);
    words.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  // For "x reorder create", where is_folding_verb("reorder") holds, the command becomes "x
  // reorder", the id "x.reorder" and "x.reorder.create" an alias; commands of fewer than two words
  // are left unchanged.
  if (words.size() < 2 || words.back() != "create" || !is_folding_verb(words[words.size() - 2])) return;
  std::string command;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (i > 0) command += ' ';
    command += words[i];
  }
  // The alias is taken before the id is overwritten, so the old id survives.
  op.aliases.push_back(op.id);
  op.id = dotted(command);
  op.description = describe(command, op.effect);
  op.command = std::move(command);
}

}  // namespace tarn::catalog
