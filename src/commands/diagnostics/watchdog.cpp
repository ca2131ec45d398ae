/*
 * Works out how long a `diagnostics get` run may take from its argument list and arms a watchdog
 * for that time plus a one-second grace. The diagnostic option parser runs here with its output
 * thrown away, so a bad command line only falls back to the default limit. Any command line other
 * than `diagnostics get` gets an unarmed watchdog.
 */
#include "commands/diagnostics/watchdog.h"

#include <algorithm>

#include "commands/diagnostics/options.h"
#include "config/host.h"
#include "util/writer.h"

namespace tarn::commands {

namespace {

// Swallows whatever the option parser prints, so this early parse writes nothing.
class DiscardWriter final : public Writer {
 public:
  Error write(std::string_view bytes) override {
    (void)bytes;
    return {};
  }
};

constexpr Duration kDefaultLimit = std::chrono::seconds(30);
constexpr Duration kGrace = std::chrono::seconds(1);

}  // namespace

DiagnosticWatchdog::DiagnosticWatchdog() = default;

DiagnosticWatchdog::DiagnosticWatchdog(Duration after) : timer_(after, kWatchdogExitStatus) {}

std::optional<Duration> diagnostic_time_limit(const std::vector<std::string>& words) {
  // Every other command line leaves here at the cost of one scan.
  if (std::find(words.begin(), words.end(), "diagnostics") == words.end()) return std::nullopt;
  // Takes the --host options out, so the remaining words must begin with "diagnostics get".
  auto extracted = config::extract_host(words);
  if (!extracted) return std::nullopt;
  const std::vector<std::string>& rest = extracted->words;
  if (rest.size() < 2 || rest[0] != "diagnostics" || rest[1] != "get") return std::nullopt;
  DiscardWriter discard;
  auto options = parse_diagnostic_options(std::vector<std::string>(rest.begin() + 2, rest.end()), discard);
  // A timeout that is absent, zero, negative or above the maximum leaves the 30-second default in
  // place.
  if (options && options->timeout > Duration::zero() && options->timeout <= kMaxDiagnosticTimeout) {
    return options->timeout;
  }
  return kDefaultLimit;
}

DiagnosticWatchdog diagnostic_invocation_watchdog(const std::vector<std::string>& words) {
  auto limit = diagnostic_time_limit(words);
  if (!limit) return DiagnosticWatchdog();
  // Adds the one-second grace to the batch's limit; for example a 2s timeout ends the process
  // after 3s.
  return DiagnosticWatchdog(*limit + kGrace);
}

}  // namespace tarn::commands
