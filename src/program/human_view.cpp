/*
 * Decides whether a run uses the human view, and draws it. extract_view_option strips the --human
 * words before anything else reads them. human_view_requested resolves the choice from the option,
 * then TARN_VIEW, then the saved configuration, and calls the loader only when the first two say
 * nothing. view_collects_output says whether the output may be held back and drawn afterwards.
 * show_in_view parses the held bytes as JSON and renders them to the terminal's width; it writes
 * the bytes unchanged when parsing or rendering fails.
 */
#include "program/human_view.h"

#include <algorithm>

#include "json/parse.h"
#include "terminal/pager.h"
#include "terminal/terminal.h"
#include "util/strings.h"
#include "view/document_view.h"

namespace tarn::program {

namespace {

constexpr std::string_view kOption = "--human";

}  // namespace

// Each occurrence overwrites taken.human, so the last one counts. "--humane" matches neither the
// exact word nor the "--human=" prefix, so it stays among the words. Values are lower-cased first,
// so "--human=TRUE" means true.
Result<ViewOption> extract_view_option(const std::vector<std::string>& words) {
  ViewOption taken;
  for (const std::string& word : words) {
    if (word == kOption) {
      taken.human = true;
    } else if (starts_with(word, std::string(kOption) + "=")) {
      const std::string value = to_lower_ascii(std::string_view(word).substr(kOption.size() + 1));
      if (value == "true" || value == "1") {
        taken.human = true;
      } else if (value == "false" || value == "0") {
        taken.human = false;
      } else {
        return Error::plain("--human takes true or false");
      }
    } else {
      taken.words.push_back(word);
    }
  }
  return taken;
}

bool human_view_requested(const std::optional<bool>& option, const Environment& env,
                          const std::function<std::optional<config::LocalConfig>()>& config) {
  // An explicit option decides even when it is false, and the other sources are not consulted.
  if (option) return *option;
  const std::string chosen = to_lower_ascii(trim(env.value("TARN_VIEW")));
  if (chosen == "human") return true;
  // Any other value, such as "tables", counts as silence and falls through to the saved setting.
  if (chosen == "json") return false;
  const auto loaded = config();
  // No loaded configuration, or any view other than "human", means the JSON view.
  return loaded && loaded->view == "human";
}

bool view_collects_output(const std::vector<std::string>& words) {
  // --stream anywhere on the line disables collection; an empty line (the overview help) is still
  // collected.
  if (std::find(words.begin(), words.end(), "--stream") != words.end()) return false;
  if (words.empty()) return true;
  const std::string& first = words[0];
  if (first == "auth") return words.size() < 2 || words[1] != "login";  // its prompts are read as they come
  return first != "watch" && first != "mcp";
}

Error show_in_view(std::string_view bytes, int fd, const Environment& env, Writer& out) {
  auto document = json::parse(bytes);
  if (!document) return out.write(bytes);
  const terminal::TerminalSize size = terminal::terminal_size(fd);
  view::ViewSettings settings;
  // When the terminal reports no usable column count (zero or negative), the width falls back to
  // 80.
  settings.width = size.columns > 0 ? static_cast<std::size_t>(size.columns) : 80;
  settings.colour = terminal::colour_wanted(env);
  auto text = view::render_document(*document, settings);
  if (!text) return out.write(bytes);
  return terminal::show_paged(*text, size.rows, env, out);
}

}  // namespace tarn::program
