/*
 * Renders the weekly wishlist summary as plain sentences. render_wishlist_summary requires
 * data.current; data.previous together with data.comparison is optional, and so is every field
 * inside them. Small helpers read numbers and days and fall back on 0 or "?" when a key is absent
 * or holds another type, so a sparse document still renders. Each sentence is built as one line of
 * a single string, then split at the line breaks, and each line is word-wrapped to the width. Text
 * that comes from the service, such as the project name or a day date_text cannot format, passes
 * through printable_line first.
 */
#include "view/wishlist_summary_view.h"

#include <cmath>
#include <cstdio>

#include "util/strings.h"
#include "view/date_text.h"
#include "view/number_text.h"
#include "view/text_width.h"

namespace tarn::view {

namespace {

using json::Value;

// An absent key or a non-numeric value reads as 0, so every count below prints as zero instead of
// failing.
double number_at(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  return v != nullptr && v->is_number() ? v->as_number() : 0;
}

// A string that date_text cannot format is shown as it was sent, made printable; an absent or
// non-string value shows as "?".
std::string day_at(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  if (v == nullptr || !v->is_string()) return "?";
  return date_text(v->as_string()).value_or(printable_line(v->as_string()));
}

// Gives "<from> to <to>", with each side formatted by day_at, so an absent bound reads "?".
std::string period(const Value& totals) { return day_at(totals, "from") + " to " + day_at(totals, "to"); }

// "1 wishlist", "1,264 wishlists".
std::string counted(double n, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular; 0 and 1.5 both take the plural.
  return number_text(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// Returns nullopt only when data or data.current is absent or not an object; every other part of
// the document is optional.
std::optional<std::string> render_wishlist_summary(const json::Value& document, std::size_t width, const Style& style) {
  const Value* data = document.find("data");
  const Value* current = data != nullptr && data->is_object() ? data->find("current") : nullptr;
  if (current == nullptr || !current->is_object()) return std::nullopt;
  const Value* project = document.find("project");
  // The project name is made printable because it comes from the service; without it the sentence
  // starts "The project".
  const std::string name = project != nullptr && project->is_string() ? printable_line(project->as_string()) : "The project";

  const double additions = number_at(*current, "additions");
  const double deletions = number_at(*current, "deletions");
  const double net = number_at(*current, "net_change");
  std::string out;
  // A net change of zero counts as good, so only a negative net is styled bad.
  out += style.bold(name) + ": " + counted(additions, "wishlist", "wishlists") + " added from " + period(*current) +
         ", " + number_text(deletions) + " deleted, net " +
         (net >= 0 ? style.good(signed_number_text(net)) : style.bad(signed_number_text(net))) + ".\n";

  const Value* complete = current->find("complete");
  // Only a literal true counts as complete. An absent or non-bool flag gives the "Only N of M
  // days" sentence, where an absent day count prints as 0.
  if (complete != nullptr && complete->is_bool() && complete->as_bool()) {
    out += "Every day of the period was observed.\n";
  } else {
    out += "Only " + number_text(number_at(*current, "observed_days")) + " of " +
           number_text(number_at(*current, "expected_days")) +
           " days were observed, so these totals may still grow.\n";
  }

  // data is not rechecked here: reaching this line means current was found inside it, so it is a
  // non-null object.
  const Value* previous = data->find("previous");
  const Value* comparison = data->find("comparison");
  if (previous != nullptr && previous->is_object() && comparison != nullptr && comparison->is_object()) {
    const double change = number_at(*comparison, "additions_change");
    std::string sentence;
    // A change of 0, or an absent one, gives "as many additions as" and skips the percent.
    if (change == 0) {
      sentence = "That is as many additions as";
    } else {
      // The sign moves into the wording, so a change of -12 prints as "12 fewer", styled bad.
      const std::string amount = number_text(std::fabs(change)) + (change > 0 ? " more" : " fewer");
      sentence = "That is " + (change > 0 ? style.good(amount) : style.bad(amount)) + " additions";
      const Value* percent = comparison->find("additions_change_percent");
      if (percent != nullptr && percent->is_number()) {
        char buffer[32];
        // %+.1f always shows a sign and one decimal, so 12.34 prints as " (+12.3%)".
        std::snprintf(buffer, sizeof buffer, " (%+.1f%%)", percent->as_number());
        sentence += buffer;
      }
      sentence += " than";
    }
    sentence += " the week before (" + number_text(number_at(*previous, "additions")) + " from " + period(*previous) + ")";
    const double net_difference = number_at(*comparison, "net_change_difference");
    // An absent difference reads as 0 and gives "the same net change".
    if (net_difference == 0) {
      sentence += ", with the same net change.";
    } else {
      sentence += ", and the net change is " + number_text(std::fabs(net_difference)) +
                  (net_difference > 0 ? " higher." : " lower.");
    }
    out += sentence + "\n";
    const Value* both = comparison->find("complete");
    // Only an explicit false adds the provisional note; an absent flag adds nothing.
    if (both != nullptr && both->is_bool() && !both->as_bool()) {
      out += "One of the two periods is incomplete, so the comparison is provisional.\n";
    }
  }

  const double tracked = number_at(*current, "tracked");
  const double untracked = number_at(*current, "untracked");
  // The tracked/untracked line appears only when there were additions.
  if (additions > 0) {
    out += number_text(tracked) + " of the additions came from tracked links, " + number_text(untracked) +
           " were untracked.\n";
  }
  std::string wrapped;
  // Each sentence is wrapped on its own, so sentences never share a line. The empty piece after
  // the final line break is skipped. text_width gives the style's ESC [ ... m sequences no width,
  // so colours do not shorten the wrapped lines.
  for (const std::string& sentence : split(out, "\n")) {
    if (!sentence.empty()) wrapped += wrap_text(sentence, width);
  }
  return wrapped;
}

}  // namespace tarn::view
