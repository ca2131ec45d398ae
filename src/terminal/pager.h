// Long text through the user's pager, as git and man do it.
#pragma once

#include <string>
#include <string_view>

#include "util/environment.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::terminal {

// The pager command: PAGER, else "less -FRX" (quit when it fits, keep
// colours, leave the text on the screen). Empty when PAGER is set to
// nothing or to "cat": then no pager runs.
std::string pager_command(const Environment& env);

// Writes `text` to `out` directly when it fits in `screen_rows` or no pager
// is wanted, else through the pager (run by /bin/sh with its standard output
// ours), waiting for it to end. A pager that cannot be started leaves the
// text to `out`.
Error show_paged(std::string_view text, int screen_rows, const Environment& env, Writer& out);

}  // namespace tarn::terminal
