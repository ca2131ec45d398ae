// `tarn view [human|json]`: turns the human view on or off for this user
// (the "view" key of config.json), or says which view is in effect.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::program {

// `words` are those after "view". Prints one line of text.
Error run_view(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

struct ViewOptions {
  std::string view;
};
// What the help and completion know of it, described only.
const cli::CommandDeclaration<ViewOptions>& view_command();

}  // namespace tarn::program
