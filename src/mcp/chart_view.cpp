#include "mcp/chart_view.h"

#include "mcp/apps.h"

namespace tarn::mcp {

namespace {

// The page asks the host for no permission and no outside origin (the
// extension's strictest policy applies), and would like a frame around it.
json::Value view_resource_meta() {
  return json::Object{{"ui", json::Object{{"prefersBorder", true}}}};
}

}  // namespace

json::Value chart_view_resource() {
  return json::Object::record({{"uri", kChartViewUri},
                               {"name", "chart-view"},
                               {"title", "Chart view"},
                               {"description", "Interactive view of a chart tool result, for hosts that render MCP Apps"},
                               {"mimeType", kAppMimeType},
                               {"_meta", view_resource_meta()}});
}

json::Value read_chart_view() {
  json::Array contents;
  contents.push_back(json::Object::record({{"uri", kChartViewUri},
                                           {"mimeType", kAppMimeType},
                                           {"text", chart_view_html()},
                                           {"_meta", view_resource_meta()}}));
  return json::Object::record({{"contents", std::move(contents)}});
}

}  // namespace tarn::mcp
