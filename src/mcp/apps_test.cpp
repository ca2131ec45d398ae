#include "mcp/apps.h"

#include <gtest/gtest.h>

#include "json/parse.h"
#include "mcp/chart_view.h"
#include "mcp/server.h"
#include "program/builtin_commands.h"
#include "testing/locked_writer.h"
#include "util/strings.h"

namespace tarn::mcp {
namespace {

TEST(McpApps, AClientRendersViewsOnlyWhenItListsTheHtmlProfile) {
  struct Case {
    const char* capabilities;
    bool renders;
  };
  const Case cases[] = {
      {R"({})", false},
      {R"({"extensions":[]})", false},
      {R"({"extensions":{"io.modelcontextprotocol/ui":{}}})", false},
      {R"({"extensions":{"io.modelcontextprotocol/ui":{"mimeTypes":"text/html;profile=mcp-app"}}})", false},
      {R"({"extensions":{"io.modelcontextprotocol/ui":{"mimeTypes":["text/html"]}}})", false},
      {R"({"extensions":{"io.modelcontextprotocol/ui":{"mimeTypes":["text/uri-list","text/html;profile=mcp-app"]}}})",
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(renders_views(*json::parse(c.capabilities)), c.renders) << c.capabilities;
}

// A server whose tools are never called: listings, resources and the handshake.
struct ViewServer {
  testing::LockedWriter out;
  Server server{ServerOptions{}, program::builtin_commands(),
                [](const std::vector<std::string>&, const AppWork&) { return CliOutcome{}; }, out, "test",
                Context::background()};

  json::Value result_of(int id) {
    server.wait_idle();
    for (const std::string& line : split(out.text(), "\n")) {
      auto message = json::parse(line);
      if (!message) continue;
      const json::Value* mid = message->find("id");
      if (mid != nullptr && mid->is_number() && mid->as_number() == id && message->find("result") != nullptr) {
        return *message->find("result");
      }
    }
    ADD_FAILURE() << "no result for " << id << " in " << out.text();
    return json::Object();
  }
};

constexpr const char* kRendersViews = R"({"extensions":{"io.modelcontextprotocol/ui":{"mimeTypes":["text/html;profile=mcp-app"]}}})";

std::string handshake(const std::string& capabilities) {
  return R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":)" +
         capabilities + R"(,"clientInfo":{"name":"host","version":"1"}}})";
}

std::string stateless(int id, const std::string& method, const std::string& capabilities) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
         R"(","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
         R"("io.modelcontextprotocol/clientCapabilities":)" +
         capabilities + "}}}";
}

TEST(McpApps, OnlyAHostThatRendersViewsIsToldOfTheChartView) {
  struct Case {
    const char* what;
    bool handshake;
    std::string capabilities;
    bool told;
  };
  const Case cases[] = {
      {"host, handshake", true, kRendersViews, true},
      {"other client, handshake", true, "{}", false},
      {"host, stateless", false, kRendersViews, true},
      {"other client, stateless", false, "{}", false},
  };
  for (const Case& c : cases) {
    ViewServer v;
    if (c.handshake) {
      v.server.handle_line(handshake(c.capabilities));
      v.server.handle_line(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    } else {
      v.server.handle_line(stateless(1, "tools/list", c.capabilities));
    }
    json::Value listing = v.result_of(1);
    for (const json::Value& tool : listing.find("tools")->as_array()) {
      const bool chart = tool.find("name")->as_string() == "chart";
      const json::Value* meta = tool.find("_meta");
      if (!chart || !c.told) {
        EXPECT_EQ(meta, nullptr) << c.what << ": " << tool.find("name")->as_string();
        continue;
      }
      ASSERT_NE(meta, nullptr) << c.what;
      EXPECT_EQ(meta->find("ui")->find("resourceUri")->as_string(), kChartViewUri) << c.what;
      EXPECT_EQ(meta->find("ui/resourceUri")->as_string(), kChartViewUri) << c.what;
    }
  }
}

TEST(McpApps, TheServerAdvertisesTheExtensionAndServesThePage) {
  ViewServer v;
  v.server.handle_line(handshake("{}"));
  json::Value init = v.result_of(0);
  const json::Value* settings = init.find("capabilities")->find("extensions")->find(kAppsExtension);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->find("mimeTypes")->as_array().at(0).as_string(), kAppMimeType);
  EXPECT_TRUE(starts_with(init.find("serverInfo")->find("icons")->as_array().at(0).find("src")->as_string(),
                          "data:image/svg+xml;base64,"));

  v.server.handle_line(R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})");
  bool listed = false;
  json::Value resources = v.result_of(1);
  for (const json::Value& r : resources.find("resources")->as_array()) {
    if (r.find("uri")->as_string() != kChartViewUri) continue;
    listed = true;
    EXPECT_EQ(r.find("mimeType")->as_string(), kAppMimeType);
  }
  EXPECT_TRUE(listed);

  v.server.handle_line(R"({"jsonrpc":"2.0","id":2,"method":"resources/read","params":{"uri":"ui://tarn/chart"}})");
  json::Value read = v.result_of(2);
  const json::Value& page = read.find("contents")->as_array().at(0);
  EXPECT_EQ(page.find("mimeType")->as_string(), kAppMimeType);
  EXPECT_EQ(page.find("text")->as_string(), chart_view_html());
  EXPECT_TRUE(starts_with(chart_view_html(), "<!doctype html>"));
}

TEST(McpApps, TheServerIconTravelsWhereAClientLearnsOfTheServerOnly) {
  ViewServer v;
  v.server.handle_line(stateless(1, "server/discover", "{}"));
  v.server.handle_line(stateless(2, "prompts/list", "{}"));
  auto info = [&](int id) { return *v.result_of(id).find("_meta")->find("io.modelcontextprotocol/serverInfo"); };
  EXPECT_NE(info(1).find("icons"), nullptr);
  EXPECT_EQ(info(2).find("icons"), nullptr);
}

}  // namespace
}  // namespace tarn::mcp
