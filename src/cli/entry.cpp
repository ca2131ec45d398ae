#include "cli/entry.h"

#include <string>
#include <vector>

#include "build_settings.h"
#include "cli/dispatch.h"
#include "cli/exit_status.h"
#include "cli/interrupts.h"
#include "credentials/secret_service.h"
#include "credentials/system_store.h"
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
  credentials::SecretServiceKeyring keyring(ctx);
  credentials::SystemCredentialStore store(env, keyring);
  RunSettings settings;
  settings.default_host = TARN_DEFAULT_HOST;
  settings.identity_api_host = TARN_IDENTITY_API_HOST;
  Error error = run(ctx, words, out, err, &store, env, settings);
  if (!error || error.is(ErrorKind::HelpRequested)) return 0;

  CommandError reported = reported_error(error);
  (void)err.write(error_envelope(reported));
  return exit_status(reported);
}

}  // namespace tarn::cli
