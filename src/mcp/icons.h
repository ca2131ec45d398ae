// The pictures a client may show beside the server and its tools: tiny SVG
// drawings as base64 data: URIs, so a client fetches nothing. Every tool's
// icon would cost the tools listing about 250 bytes, so only the server
// and the chart tool have one.
#pragma once

#include "json/value.h"

namespace tarn::mcp {

// For serverInfo: a mountain lake, a tarn.
json::Value server_icons();
// For the chart tool: three bars.
json::Value chart_icons();

}  // namespace tarn::mcp
