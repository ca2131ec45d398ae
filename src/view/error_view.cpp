/*
 * Turns a failure into lines a person reads: an "Error:" sentence, then any "Did you mean" lines,
 * then a "Next:" line. The message first goes through printable_line. A hint after its last "; "
 * is split off when it starts with one of the kHintStarts words; otherwise step_for picks a step
 * from the code or the HTTP status. sentence capitalises and closes both the message and the step.
 */
#include "view/error_view.h"

#include <string_view>

#include "view/text_width.h"

namespace tarn::view {

namespace {

// Each word ends in a blank, so a tail such as "running" is not taken as a hint; the match is
// case-sensitive and lower case only.
constexpr std::string_view kHintStarts[] = {"run ", "pass ", "use ", "retry ", "set ", "try "};

std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.' && text.back() != '?' && text.back() != '!') text += '.';
  return text;
}

// The next step a code implies when the message names none.
std::string step_for(const FailureFacts& failure) {
  // The checks run in order and the first match wins. Code and status are alternatives, so a
  // "command_failed" code with status 404 still gets the not-found step; with no match the step
  // stays empty and no Next line is drawn.
  const std::string& c = failure.code;
  if (c == "unauthenticated" || failure.http_status == 401) return "sign in with `tarn auth login`";
  if (c == "forbidden" || failure.http_status == 403) {
    return "check the organization with `tarn organizations current`, or switch with `tarn organizations use`";
  }
  if (c == "not_found" || failure.http_status == 404) return "check the name or id; `tarn commands` lists what exists";
  if (c == "rate_limited" || failure.http_status == 429) return "wait a little, then try again";
  if (c == "outcome_unknown") return "check whether the change happened before you try again";
  if (c == "invalid_input" || failure.http_status == 400 || failure.http_status == 422) {
    return "check the input; `tarn schema <operation>` describes it";
  }
  if (failure.retryable || failure.http_status >= 500) return "try again in a moment";
  return {};
}

}  // namespace

std::string did_you_mean(const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return {};
  if (suggestions.size() == 1) return "Did you mean `" + printable_line(suggestions[0]) + "`?\n";
  std::string out = "Did you mean one of these?\n";
  for (const std::string& s : suggestions) out += "  " + printable_line(s) + "\n";
  return out;
}

std::string render_failure(const FailureFacts& failure, const Style& style) {
  std::string message = printable_line(failure.message);
  std::string step;
  // "project is required; pass --project or run `tarn projects use <slug>`"
  if (const std::size_t split = message.rfind("; "); split != std::string::npos) {
    // Example: "project is required; pass --project …" splits at byte 19. The tail starts with
    // "pass ", so it becomes the step and the message is cut to "project is required".
    const std::string_view tail = std::string_view(message).substr(split + 2);
    for (std::string_view start : kHintStarts) {
      if (tail.substr(0, start.size()) == start) {
        step = std::string(tail);
        message.resize(split);
        break;
      }
    }
  }
  if (step.empty()) step = step_for(failure);

  std::string out = style.bad("Error:") + " " + sentence(message) + "\n";
  out += did_you_mean(failure.suggestions);
  if (!step.empty()) out += style.dim("Next:") + " " + sentence(step) + "\n";
  return out;
}

}  // namespace tarn::view
