// The evidence of one diagnostic request.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/http.h"
#include "json/value.h"

namespace tarn::commands {

// The response headers a receipt keeps, under these exact names.
inline constexpr std::array<std::string_view, 7> kCapturedHeaders{
    "Content-Type", "Cache-Control", "X-Request-ID", "X-Tarn-Analytics-Backend", "Server-Timing", "ETag",
    "Last-Modified"};

struct DiagnosticReceipt {
  std::string method = "GET";
  std::string path;  // as given, query included
  std::chrono::system_clock::time_point started_at;
  std::chrono::system_clock::time_point finished_at;
  int status = 0;  // 0 when no response arrived
  std::map<std::string, std::vector<std::string>> headers;
  std::string json_text;    // the accepted body; empty when none was accepted
  std::string body_sha256;  // its digest
  long long array_elements = 0;
  std::string error;  // why this request ended the batch

  // The captured headers of a response (looked up without regard to case).
  void capture_headers(const client::Headers& response_headers);

  // The record in field order; status, headers, json_text, body_sha256 and
  // error are left out when empty.
  json::Value to_json() const;
};

}  // namespace tarn::commands
