/*
 * Holds the agent workflow recipes as data and serves them through the `workflows` command.
 * workflows() builds the whole table anew on each call, and Workflow::to_json turns one recipe
 * into a record. The runner either lists every recipe's id and goal, or finds one recipe by
 * case-insensitive id and returns its full record. Both results sit under the same contract
 * string. Nothing in this file checks that the operation identifiers named in the steps exist.
 */
#include "commands/discovery/workflows.h"

#include "util/quote.h"
#include "util/strings.h"

namespace tarn::commands {

// Returns eight recipes, and their order is the order in which `tarn workflows` lists them. The
// lookup takes the first recipe whose lowercased id matches, so ids should differ in more than
// letter case. Each step pairs a free-text instruction with the identifiers it refers to. Each
// recipe ends with a recovery text, which to_json leaves out when it is empty. The whole vector,
// with all its strings, is constructed on every call, including once per lookup below.
std::vector<Workflow> workflows() {
  // Each brace group is, in order, id, goal, steps and recovery. Within a step, the instruction
  // comes before its operation identifiers, matching the WorkflowStep field order.
  return {
      {"start",
       "Authenticate and discover only the current account's available capabilities",
       {
           {"Run browser-approved login for the intended host. Production is the default; specify staging explicitly when testing.",
            {"auth.login", "auth.status"}},
           {"List memberships, select the organization and an accessible project. Switching organization clears project selection.",
            {"organizations.list", "organizations.use", "projects.list", "projects.use"}},
           {"Inspect current permissions and runtime gates. Use commands --prefix <area>, then schema <operation-id> to discover inputs. IDs and versions must come from server responses.",
            {"capabilities"}},
       },
       "Refresh an expired session; do not switch hosts to bypass access or module gates."},
      {"analytics",
       "Answer a metric question with its definition, period and source",
       {
           {"For a Monday–Sunday comparison, use wishlists summary --period last-complete-week --compare previous --timezone <IANA zone>. Report completeness and distinguish additions from net changes.",
            {"wishlists.summary"}},
           {"List chart IDs/settings, then get the chart or export JSON/SVG/PNG/HTML. Maps use --type map; country trends use --country XX. The posting heatmap uses its documented historical window, not chart dates.",
            {"charts.list", "charts.get", "charts.export"}},
           {"Resolve the source metric or model and inspect lineage/caveats before interpreting attribution or estimated outcomes. generated_at is retrieval time, not source freshness.",
            {"catalog.entities.list", "catalog.lineage.get", "catalog.resolve"}},
       },
       "Missing data is not zero. Use explicit dates and the returned source range; do not sum full-history overviewSeries for a selected-range question."},
      {"visuals",
       "Show Tarn's actual visualizations as standalone images in chat",
       {
           {"List pages, then inspect the page for available cards, sections, setting choices and controls. Use returned IDs; unavailable cards reflect project/module gates.",
            {"visuals.list", "visuals.inspect"}},
           {"Export a page, saved dashboard view (--view), card or section to a new PNG file with explicit dates. Prefer visuals export over portable charts exports for UI fidelity. Controls/settings change only the isolated render session.",
            {"visuals.export"}},
           {"Use reddit.ad --ad ID to render the main Reddit ad card, excluding copy variants. IDs come from roi.get or reddit.manage.ad-detail.get; video exports are still images. Check metadata.reddit and metadata.warnings.",
            {"visuals.export", "roi.get", "reddit.manage.ad-detail.get"}},
           {"Embed artifact.path as a Markdown image. Keep the project, date range, legend and any table pagination note visible. Follow metadata.tables.next_offset with --table-offset when more rows are needed.",
            {"visuals.export"}},
       },
       "429 means the bounded renderer is busy; retry after Retry-After. Missing data or permission errors must not be presented as zero. Export requests never alter the customer's saved dashboard."},
      {"publishing",
       "Create, edit and schedule a publication using committed state",
       {
           {"Inspect account, project timezone and provider eligibility before drafting.",
            {"publishing.bootstrap.get", "publishing.accounts.list", "capabilities"}},
           {"Upload media or choose an existing library asset. Keep returned asset IDs; upload does not publish.",
            {"content.assets.create", "publishing.library.get", "publishing.library.attach"}},
           {"Create a draft, optionally with a unique --idempotency-key. Save publication.id, channel_version.content_item_id and channel_version.version from the response.",
            {"publishing.publications.create", "publishing.publications.get"}},
           {"Edit copy, assets and provider fields using the current expected_version. Inspect schema publishing.channels.update. On conflict reload and reconcile; do not overwrite blindly.",
            {"publishing.channels.update", "publishing.publications.get"}},
           {"Schedule with an explicit timestamp/timezone and required consent fields. Schedule is externally consequential. Reuse the exact key and input only for receipt replay; publish-now is a separate explicit action.",
            {"publishing.publications.schedule", "publishing.publications.publish", "jobs.get"}},
           {"Render saved copy with visuals export publishing.post --publication UUID --output post.png. Render the actual schedule with visuals export publishing.week --account UUID --from YYYY-MM-DD --to YYYY-MM-DD --output schedule.png. Read metadata.publishing for status and actual calendar period; drafts are not scheduled slots.",
            {"visuals.export", "publishing.calendar.get"}},
           {"For testing, save created IDs immediately, unschedule first, then delete and confirm not found. Archive only media owned by the test run. Do not delete by a broad name prefix.",
            {"publishing.publications.unschedule", "publishing.publications.delete", "publishing.publications.get", "content.assets.archive"}},
       },
       "On outcome_unknown, inspect the publication and jobs before taking action. Never create a replacement post or a fresh idempotency key merely because a request timed out. Conflict is a required re-read."},
      {"timeline",
       "Add or edit a marketing event and verify the authoritative result",
       {
           {"Inspect current events and the create/update schemas. Preserve the original event key when editing.",
            {"timeline.events.list"}},
           {"Create or update with explicit date, name, type and URL; use also_ingest=false for a synthetic test event. Record the returned/original identifying fields.",
            {"timeline.events.create", "timeline.events.update", "timeline.events.annotate"}},
           {"Re-read events. For a test, delete only the exact event key created by this run and confirm its absence.",
            {"timeline.events.list", "timeline.events.delete"}},
       },
       "Dates are source days. A retry must use the same durable receipt key/input when supported; otherwise inspect before writing again."},
      {"dashboard",
       "Create, configure, exchange and remove saved dashboard views",
       {
           {"Read views and templates, then create or duplicate a view. Save its ID and revision; use select=false for an isolated test.",
            {"dashboard.views.list", "dashboard.views.create", "dashboard.views.duplicate"}},
           {"Update with expected_revision from the latest response; layout/card/settings changes share the browser's canonical store.",
            {"dashboard.views.get", "dashboard.views.update"}},
           {"Export to a new file, preview an import before applying it, and delete test views by their recorded IDs.",
            {"dashboard.views.export", "dashboard.view-import.preview", "dashboard.view-import.create", "dashboard.views.delete"}},
       },
       "Revision conflicts require re-reading and reconciling. An export path must not already exist."},
      {"quill",
       "Generate and inspect content without automatically scheduling it",
       {
           {"Inspect readiness and the saved brief. Resolve the returned missing account/media/topic/quota requirements before generation.",
            {"quill.readiness.get", "quill.brief.get"}},
           {"Review generation inputs with schema quill.generate, then start one batch and save its durable ID. Generation may consume quota.",
            {"quill.generate", "quill.batch.get", "jobs.get"}},
           {"Inspect generated drafts and edit channel versions. Scheduling/publishing remains a separate workflow.",
            {"publishing.drafts.list", "publishing.publications.get", "publishing.channels.update"}},
       },
       "Poll the existing batch after a timeout; do not start another generation to discover whether the first succeeded."},
      {"connections",
       "Connect a provider or complete hosted account/billing actions",
       {
           {"Read current integration and capability state. Discover the relevant provider/account family and inspect its schema.",
            {"integrations.summary.get", "capabilities"}},
           {"Run the provider's connect operation and open its returned handoff URL for consent. Never forward Tarn bearer tokens to that URL. Then poll/read that provider's status; browser consent cannot be fabricated.",
            {"publishing.accounts.list", "integrations.summary.get"}},
       },
       "Checkout and provider consent require the returned browser handoff. Stored provider secrets are not an export surface. Supply new secrets via a private --input file or stdin, not command-line history."},
  };
}

// Builds a record whose keys follow insertion order: id, goal, then steps and recovery when
// present. A recipe with empty steps and empty recovery gives just {"id", "goal"}.
json::Value Workflow::to_json() const {
  json::Object out = json::Object::record();
  out.set("id", id);
  out.set("goal", goal);
  // With no steps the key is omitted rather than written as an empty array.
  if (!steps.empty()) {
    json::Array list;
    for (const WorkflowStep& step : steps) {
      json::Array operations;
      for (const std::string& op : step.operations) operations.emplace_back(op);
      // Each step becomes its own record, with "instruction" before "operations", so the step
      // fields also keep a fixed order.
      list.emplace_back(json::Object::record({{"instruction", step.instruction}, {"operations", std::move(operations)}}));
    }
    out.set("steps", std::move(list));
  }
  // An empty recovery text omits the key entirely.
  if (!recovery.empty()) out.set("recovery", recovery);
  return out;
}

namespace {

// Accepts no word or one word. No word leaves the id empty, and the runner treats that as a
// request for the list.
Result<WorkflowsOptions> parse_workflows(cli::App&, const std::vector<std::string>& words) {
  if (words.size() > 1) return Error::plain("usage: tarn workflows [list|id]");
  return WorkflowsOptions{words.empty() ? std::string() : words[0]};
}

cli::CommandResult run_workflows_recipes(cli::App&, const ContextPtr&, const WorkflowsOptions& options) {
  // Only the exact lowercase "list" selects the list. "LIST" is lowercased and then compared with
  // recipe ids, none of which is "list", so it ends in the unknown-workflow error.
  if (options.id.empty() || options.id == "list") {
    json::Array list;
    // The summary carries only id and goal, and `tarn workflows <id>` shows the steps and
    // recovery.
    for (const Workflow& w : workflows()) list.emplace_back(json::Object::record({{"id", w.id}, {"goal", w.goal}}));
    return cli::CommandOutput::of_document(json::Object{
        {"contract", "tarn.workflows.v1"},
        {"workflows", std::move(list)},
        {"usage", "tarn workflows <id>"},
    });
  }
  // Both sides are lowercased, so "Publishing" matches the "publishing" recipe.
  const std::string wanted = to_lower_ascii(options.id);
  for (const Workflow& w : workflows()) {
    if (to_lower_ascii(w.id) == wanted) {
      return cli::CommandOutput::of_document(
          json::Object{{"contract", "tarn.workflows.v1"}, {"workflow", w.to_json()}});
    }
  }
  // The message quotes the id as typed, not its lowercased form.
  return Error::plain("unknown workflow " + quote(options.id) + "; run tarn workflows");
}

}  // namespace

const cli::CommandDeclaration<WorkflowsOptions>& workflows_command() {
  // Built once, on first call. The two help entries show the list form and a single-recipe
  // example.
  static const cli::CommandDeclaration<WorkflowsOptions> command{
      "workflows",
      {{{.name = "id", .help = "Workflow identifier; none or \"list\" lists them all", .positional = true},
        [](WorkflowsOptions& o) -> std::string& { return o.id; }}},
      parse_workflows,
      run_workflows_recipes,
      cli::CommandFacts{.listed = {{5, "workflows", "workflows", "read",
        "tarn workflows [list|id]",
        "Discover step-by-step agent workflows, operation IDs and recovery rules"}},
       .help = {{cli::HelpSection::Discovery, 29, R"(workflows)"},
                 {cli::HelpSection::Discovery, 30, R"(workflows publishing)"}}}};
  return command;
}

}  // namespace tarn::commands
