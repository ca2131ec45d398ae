// "Did you mean ...?": for a run that failed on an unknown command,
// sub-command, chart or option, what the person probably meant, spelled as
// they would type it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "util/context.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::program {

// Every command phrase a person can type: the built-in rows' words, listed
// commands and help lines ("wishlists history", "organizations use"), and
// every catalog operation's command words.
std::vector<std::string> known_phrases(cli::CommandTable table);

// The nearest known phrases to the leading words of `typed` (up to the
// first option): the longest run of leading words that comes close to
// some phrase decides, each word within reach of its counterpart.
std::vector<std::string> nearest_phrases(const std::vector<std::string>& typed, const std::vector<std::string>& known);

// The option names a flag set's usage text lists ("  -days int" gives "days").
std::vector<std::string> usage_options(std::string_view usage);

// What `words` (the run's, global options taken out) probably meant, when
// `failure` is one of the mistakes above; empty otherwise. `error_output` is
// what the run wrote to standard error (a flag set's usage). Chart ids are
// read from the chart engine.
std::vector<std::string> corrections_for(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
                                         const Error& failure, std::string_view error_output);

// Passes everything on to `inner` and keeps a copy, so that the entry can
// read the usage a flag set wrote.
class RecordingWriter final : public Writer {
 public:
  explicit RecordingWriter(Writer& inner) : inner_(inner) {}
  Error write(std::string_view bytes) override {
    if (recorded_.size() < kKept) recorded_.append(bytes.substr(0, kKept - recorded_.size()));
    return inner_.write(bytes);
  }
  const std::string& recorded() const { return recorded_; }

 private:
  static constexpr std::size_t kKept = 64 * 1024;
  Writer& inner_;
  std::string recorded_;
};

}  // namespace tarn::program
