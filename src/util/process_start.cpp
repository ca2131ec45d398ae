#include "util/process_start.h"

#include <string>

#include "util/files.h"

namespace tarn {

std::optional<unsigned long long> start_ticks_of_stat(std::string_view stat) {
  // The command name (field 2) is in parentheses and may itself hold
  // blanks and parentheses: the fields that follow begin after the last ')'.
  std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // Field 3 is the first after the name; field 22 the twentieth.
  constexpr int kFieldsAfterName = 22 - 2;
  std::string_view field;
  for (int n = 0; n < kFieldsAfterName; ++n) {
    std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest = rest.substr(start);
    std::size_t end = rest.find(' ');
    field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  if (field.empty() || field.size() > 19) return std::nullopt;
  unsigned long long ticks = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    ticks = ticks * 10 + static_cast<unsigned long long>(c - '0');
  }
  return ticks;
}

std::optional<unsigned long long> process_start_ticks(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  return start_ticks_of_stat(*stat);
}

}  // namespace tarn
