/*
 * Builds the text of "tarn help" as two raw string literals joined around `default_host`, which is
 * spliced into the sign-in line. The rest is fixed text listing the commands by group, followed by
 * the environment variables.
 */
#include "cli/help.h"

namespace tarn::cli {

// The first literal ends just after "--host " and the second begins with "]", so an empty host
// leaves "[--host ]". Raw strings keep every newline and leading space exactly as written in the
// source.
std::string help_text(const std::string& default_host) {
  return R"(Tarn CLI

Authentication and context:
  tarn context [--project ID] [--topic analytics|publishing|reddit|visuals] [--format json|markdown]
  tarn agent instructions
  tarn usage --days 7
  tarn auth login [--host )" +
         default_host + R"(]
  tarn auth status
  tarn auth refresh
  tarn auth logout
  tarn projects list
  tarn projects use <id-or-name>
  tarn organizations list|current|use <id-or-name>

Read Tarn data (JSON):
  tarn diagnostics get --path '/api/socials/events-page?product=your-game&start_date=2026-10-01&end_date=2026-10-01&limit=5'
  tarn wishlists history [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD]
  tarn wishlists geography [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD]
  tarn steam traffic [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD]
  tarn socials recent [--project slug] [--days 7] [--platform x,youtube] [--limit 50]
  tarn radar mentions [--project slug] [--days 7] [--source web_search] [--limit 200]
  tarn timeline [--project slug] [--days 7]
  tarn data status [--project slug]
  tarn reddit summary [--project slug]

Charts, images and automation:
  tarn visuals list
  tarn visuals inspect <page> --project slug
  tarn visuals export <page> --target <id> --output image.png
  tarn charts list
  tarn charts get <id> --project slug --from YYYY-MM-DD --to YYYY-MM-DD
  tarn wishlists summary --period last-complete-week --compare previous
  tarn jobs get <id> --kind quill|socials|publishing --wait
  tarn watch notifications --timeout 2m
  tarn completion bash|zsh|fish

Discover all product operations:
  tarn workflows
  tarn workflows publishing
  tarn commands --prefix publishing --json
  tarn schema publishing.publications.create
  tarn capabilities
  tarn <operation> --help
  tarn <operation> --input request.json [--project slug] [--dry-run]
  tarn <operation> --query name=value --format json|csv|ndjson --fields path

Environment:
  TARN_API_URL overrides the Tarn host.
  TARN_TOKEN supplies a short-lived WorkOS access token without local storage.
)";
}

}  // namespace tarn::cli
