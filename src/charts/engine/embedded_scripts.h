// The script texts built into the chart module (generated at build time by
// cmake/embed_chart_scripts.cmake from the .js files).
#pragma once

#include <cstddef>

namespace tarn::charts::engine {

struct EmbeddedScript {
  const char* path;  // the name that errors and stack traces show
  const char* text;  // UTF-8, not terminated
  std::size_t size;
  bool present;      // false when the file was missing from the build
};

// Defines the globals that stand in for the browser.
extern const EmbeddedScript kPrelude;

// The chart scripts, in the order in which every instance runs them.
inline constexpr std::size_t kChartScriptCount = 3;
extern const EmbeddedScript kChartScripts[kChartScriptCount];

}  // namespace tarn::charts::engine
