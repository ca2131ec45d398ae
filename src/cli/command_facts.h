// What a built-in command's declaration says of it besides its options:
// where `tarn commands` lists it, its lines in `tarn help`, whether requests
// name it in their command label, and, when agents are offered it, its tool.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.h"

namespace tarn::cli {

// The sections of `tarn help`, in the order they are printed.
enum class HelpSection { Account, Data, Automation, Discovery };

// One entry of `tarn commands` and `tarn schema`.
struct Listing {
  int position = 0;  // its place in the listing, from 1
  std::string_view id;
  std::string_view command;
  std::string_view effect;  // "read", "local" or "identity"
  std::string_view usage;
  std::string_view description;

  json::Value to_json() const;
};

// One line of `tarn help`, written after "  tarn "; "{default_host}" stands
// for the build's default service host.
struct HelpLine {
  HelpSection section = HelpSection::Account;
  int position = 0;  // its place within the whole help text
  std::string_view text;
};

// The lists of a tool's result that are cut to rows, and how many rows one
// call returns unless it asks for more (up to `max_rows`).
struct RowCaps {
  std::vector<std::string_view> lists;  // dotted paths; "*" stands for every member of an object
  long long default_rows = 50;
  long long max_rows = 1000;
};

// What a tool gives: the command's output, or (the chart) its document with
// the chart drawn as an image beside it.
enum class ToolResult { Output, ChartImage };

// A command offered to agents as a tool.
struct ToolFacts {
  std::string_view name;
  std::string_view title;
  std::string_view description;
  std::string_view toolset;  // the group --toolsets picks it by
  int position = 0;          // its place in the tool listing
  json::Value (*output_schema)() = nullptr;
  std::optional<RowCaps> caps;  // none: its result has no lists to cut
  ToolResult result = ToolResult::Output;
  // A progress note told before the command runs, from the call's
  // arguments; empty for none.
  std::string (*note)(const json::Object& arguments) = nullptr;
};

struct CommandFacts {
  std::vector<Listing> listed;
  std::vector<HelpLine> help;
  // Its phrase names its work in the X-Tarn-Command label though it is not
  // listed ("wishlists history" is labelled "wishlists.history").
  bool labelled = false;
  std::optional<ToolFacts> tool;
};

// Output schemas: the keys of a structured result and their types, none
// required (a failed call's structured content is its error envelope).
json::Value result_schema(std::initializer_list<std::pair<const char*, const char*>> keys);
// ... with a fixed contract besides.
json::Value contract_schema(const char* contract, std::initializer_list<std::pair<const char*, const char*>> keys);
// A document the service writes: its shape is the service's to change.
json::Value service_document_schema(const char* description);
// The data commands' result: the service's answer inside the data envelope.
json::Value data_envelope_schema();

}  // namespace tarn::cli
