#include "cli/entry.h"

#include <string>
#include <vector>

#include "build_settings.h"
#include "cli/dispatch.h"
#include "cli/exit_status.h"
#include "cli/interrupts.h"
#include "util/environment.h"
#include "util/writer.h"

namespace tarn::cli {

int entry(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  ContextPtr ctx = Context::background();
  cancel_on_interrupt(ctx);

  SystemEnvironment env;
  FdWriter out(1);
  FdWriter err(2);
  Error error = run(ctx, words, out, err, nullptr, env, RunSettings{TARN_DEFAULT_HOST});
  if (!error || error.is(ErrorKind::HelpRequested)) return 0;

  CommandError reported = reported_error(error);
  (void)err.write(error_envelope(reported));
  return exit_status(reported);
}

}  // namespace tarn::cli
