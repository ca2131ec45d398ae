/*
 * Finds the configuration directory from environment variables, in a fixed order of precedence,
 * and the path of config.json inside it.
 */
#include "config/config_dir.h"

#include "util/files.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::config {

Result<std::string> config_directory(const Environment& env) {
  // The override is trimmed and used as given, even when relative; a blank value counts as unset.
  std::string explicit_dir(trim(env.value("TARN_CONFIG_DIR")));
  if (!explicit_dir.empty()) return explicit_dir;
  std::string base = env.value("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = env.value("HOME");
    if (home.empty()) return Error::plain("neither $XDG_CONFIG_HOME nor $HOME are defined");
    base = join_path(home, ".config");
  } else if (base.front() != '/') {
    return Error::plain("path in $XDG_CONFIG_HOME is relative");
  }
  return join_path(base, "tarn");
}

Result<std::string> config_path(const Environment& env) {
  TRY_ASSIGN(auto dir, config_directory(env));
  return join_path(dir, "config.json");
}

}  // namespace tarn::config
