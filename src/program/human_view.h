// The human view at the entry: whether this run shows it, and showing a
// command's output through it. Commands write their documents as always;
// the view is drawn from what they wrote, so that a pipe, a file, or a run
// without the view gets exactly the documents.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/local_config.h"
#include "util/environment.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::program {

struct ViewOption {
  std::optional<bool> human;       // --human, --human=true|false; unset when absent
  std::vector<std::string> words;  // the words without it
};

// Takes every "--human" and "--human=VALUE" out of the words, wherever it
// stands (as --host is); the last one counts.
Result<ViewOption> extract_view_option(const std::vector<std::string>& words);

// Whether the person asked for the human view: the option, else TARN_VIEW
// ("human" or "json"), else the configuration's "view" key (read through
// `config` only when the other two are silent).
bool human_view_requested(const std::optional<bool>& option, const Environment& env,
                          const std::function<std::optional<config::LocalConfig>()>& config);

// Whether the view collects the command's output to draw it: not for
// commands that talk with the person while they run (sign-in prompts),
// stream events, or serve a protocol.
bool view_collects_output(const std::vector<std::string>& words);

// `bytes` as the human view shows them on the terminal `fd` writes to:
// drawn from the document when they are one this program writes, as they
// are otherwise; through the pager when longer than the screen.
Error show_in_view(std::string_view bytes, int fd, const Environment& env, Writer& out);

}  // namespace tarn::program
