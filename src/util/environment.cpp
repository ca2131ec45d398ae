/*
 * Reads variables from the process environment or from an in-memory map.
 */
#include "util/environment.h"

#include <cstdlib>

namespace tarn {

std::optional<std::string> SystemEnvironment::get(std::string_view name) const {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> MapEnvironment::get(std::string_view name) const {
  // The transparent std::less<> lets find take the string_view without building a string.
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tarn
