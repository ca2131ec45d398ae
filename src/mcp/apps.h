// The MCP Apps extension ("io.modelcontextprotocol/ui"): a host that renders
// views says so in its capabilities, and a tool then names the ui://
// resource that shows its results. The server offers views only to such
// hosts; others see the tools as before.
#pragma once

#include <string_view>

#include "json/value.h"

namespace tarn::mcp {

inline constexpr std::string_view kAppsExtension = "io.modelcontextprotocol/ui";
// The one kind of view the extension defines: an HTML page.
inline constexpr std::string_view kAppMimeType = "text/html;profile=mcp-app";

// Whether client capabilities (as sent at the handshake or in a stateless
// request's _meta) list the extension with the HTML MIME type.
bool renders_views(const json::Value& capabilities);

// The server's entry for "extensions" in its capabilities.
json::Value apps_extension_settings();

// The _meta of a tool whose results `view_uri` shows: the nested key of the
// extension and the flat key that hosts of its earlier drafts read.
json::Value view_meta(std::string_view view_uri);

}  // namespace tarn::mcp
