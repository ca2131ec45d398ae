// The words after a row's words of the command table, run as the command
// line runs them: the tests of a group of commands (a handler's usage, its
// word for each command) go through the same table as the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "program/builtin_commands.h"
#include "program/dispatch.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::testing {

inline Error run_group(cli::App& app, const ContextPtr& ctx, std::string_view row_words,
                       const std::vector<std::string>& rest) {
  for (const cli::BuiltinCommand& row : program::builtin_commands()) {
    if (row.words == row_words) return program::run_row(app, ctx, row, rest);
  }
  return Error::plain("no row of the command table has the words " + std::string(row_words));
}

}  // namespace tarn::testing
