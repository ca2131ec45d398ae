// The option parser of the dedicated commands, given any words: it parses
// or fails with a message, and never reads outside what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/flags.h"
#include "util/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Words are separated by NUL bytes.
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  std::string project;
  bool wait = false;
  long long limit = 0;
  tarn::Duration timeout{};
  tarn::cli::RepeatedFlags metrics;
  tarn::cli::FlagSet flags("fuzz");
  flags.add_string("project", &project, "", "Project slug");
  flags.add_bool("wait", &wait, false, "Wait");
  flags.add_int("limit", &limit, 10, "Limit");
  flags.add_duration("timeout", &timeout, std::chrono::minutes(2), "Timeout");
  flags.add_value("metric", &metrics, "Metric");
  tarn::StringWriter err;
  tarn::Error e = flags.parse(words, err);
  if (e && e.message().empty()) std::abort();
  (void)flags.args();
  return 0;
}
