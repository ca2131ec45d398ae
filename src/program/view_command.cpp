/*
 * Handles `tarn view`. With no word it reports the view in effect, letting TARN_VIEW take
 * precedence over the saved setting as human_view_requested does. With "human" or "json" it saves
 * the choice to the local configuration and confirms it in one line. The declaration only
 * describes the positional word for help and completion, and run_view checks the words itself.
 */
#include "program/view_command.h"

#include "config/local_config.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::program {

namespace {

constexpr const char* kUsage = "usage: tarn view [human|json]";

}  // namespace

const cli::CommandDeclaration<ViewOptions>& view_command() {
  static const cli::CommandDeclaration<ViewOptions> command{
      "view",
      {{{.name = "view",
         .help = "The view to keep: human (tables and sentences on a terminal) or json",
         .choices = {"human", "json"},
         .positional = true},
        [](ViewOptions& o) -> std::string& { return o.view; }}}};
  return command;
}

Error run_view(cli::App& app, const ContextPtr&, const std::vector<std::string>& words) {
  // More than one word is a usage error.
  if (words.size() > 1) return Error::plain(kUsage);
  if (words.empty()) {
    // TARN_VIEW is trimmed and lower-cased, so " JSON " reports "The json view is in effect".
    const std::string chosen = to_lower_ascii(trim(app.env.value("TARN_VIEW")));
    if (chosen == "human" || chosen == "json") {
      return app.out.write("The " + chosen + " view is in effect (TARN_VIEW).\n");
    }
    return app.out.write(app.config.view == "human"
                             ? "The human view is on: a terminal shows tables and sentences; pipes get JSON.\n"
                             : "The JSON view is in effect; `tarn view human` turns on tables and sentences.\n");
  }
  const std::string& wanted = words[0];
  // Unlike TARN_VIEW, the word is matched case-sensitively here, so "Human" is refused.
  if (wanted != "human" && wanted != "json") {
    return Error::plain("unknown view " + quote(wanted) + "; " + kUsage);
  }
  // "json" is saved as an empty view, which human_view_requested reads as not human.
  app.config.view = wanted == "human" ? "human" : "";
  if (auto e = config::save_local_config(app.env, app.config)) return e;
  return app.out.write(wanted == "human"
                           ? "Human view on: a terminal shows tables and sentences; pipes and files still get JSON.\n"
                           : "Human view off: every command prints its JSON document.\n");
}

}  // namespace tarn::program
