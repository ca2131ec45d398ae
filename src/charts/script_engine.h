// The chart script engine as tarn sees it: evaluate one expression in a
// fresh instance of the chart scripts, interrupted when a context is done.
//
// The real engine lives in the chart module (libtarn-charts.so, built from
// src/charts/engine/), which is opened with dlopen the first time a chart is
// computed, so that other commands never load the script engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/context.h"
#include "util/error.h"

namespace tarn::charts {

// A global text variable of a script instance.
struct Global {
  std::string name;
  std::string value;
};

class Engine {
 public:
  virtual ~Engine() = default;

  // Prepares a fresh instance (the global text tarnOptionsJSON set to
  // `options_json`, the chart prelude, the chart scripts, then `globals`),
  // evaluates `expression` in it and returns the text of its value. A script
  // exception fails with the engine's text of it. When `ctx` ends before or
  // while the scripts run, they are stopped and the error is the context's
  // error, wrapped as "chart script interrupted: <reason>".
  virtual Result<std::string> evaluate(const ContextPtr& ctx, std::string_view options_json,
                                       const std::vector<Global>& globals,
                                       std::string_view expression) const = 0;
};

// The file name of the chart module.
inline constexpr std::string_view kModuleFileName = "libtarn-charts.so";

// The chart module that belongs to the running program: beside the
// executable (a build tree), else in ../lib/tarn/ (an installed program).
// Opened on the first call and kept until the process ends.
Result<const Engine*> module_engine();

// The chart module at `path`. A process holds at most one chart module;
// asking for a second one fails.
Result<const Engine*> module_engine(const std::string& path);

}  // namespace tarn::charts
