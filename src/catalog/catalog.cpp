#include "catalog/catalog.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "catalog/derive.h"
#include "catalog/refine.h"
#include "catalog/rules.h"
#include "catalog/shape.h"
#include "util/try.h"

namespace tarn::catalog {
namespace {

// An operation while the list is assembled, with the catalog key whose body
// map its schema's properties come from ("" when it has a map of its own).
struct Draft {
  Operation op;
  std::string shared_key;
};

const Shape& entry_or_empty(const RouteTable& table, std::string_view key) {
  static const Shape kEmpty;
  auto it = table.find(key);
  return it != table.end() ? it->second : kEmpty;
}

std::string key_if_present(const RouteTable& table, std::string_view key) {
  return table.contains(key) ? std::string(key) : std::string();
}

// Operations derived from one entry hold one properties map: an enum that
// refine adds for one of them shows in all that still hold it. Each record
// owns a copy, so the latest state of each entry's map is carried here and
// handed to every holder.
void refine_all(std::vector<Draft>& drafts) {
  std::map<std::string, json::Value, std::less<>> shared;
  for (Draft& d : drafts) {
    if (!d.shared_key.empty()) {
      auto it = shared.find(d.shared_key);
      if (it != shared.end()) d.op.input.set("properties", it->second);
    }
    if (refine(d.op)) {
      d.shared_key.clear();
    } else if (!d.shared_key.empty()) {
      const json::Value* properties = d.op.input.find("properties");
      shared.insert_or_assign(d.shared_key, properties != nullptr ? *properties : json::Value());
    }
  }
  for (Draft& d : drafts) {
    if (d.shared_key.empty()) continue;
    auto it = shared.find(d.shared_key);
    if (it != shared.end()) d.op.input.set("properties", it->second);
  }
}

}  // namespace

Result<std::vector<Operation>> build(std::string_view document) {
  TRY_ASSIGN(const RouteTable table, parse_routes(document));

  std::vector<Draft> drafts;
  drafts.reserve(table.size() * 2);
  for (const auto& [path, entry] : table) {
    if (!Exclusion(path).empty() || path.ends_with('/')) continue;
    std::vector<std::string_view> methods(entry.methods.begin(), entry.methods.end());
    if (auto replaced = method_override(path)) methods.assign(replaced->begin(), replaced->end());
    if (methods.empty()) methods.emplace_back("GET");
    for (std::string_view method : methods) {
      if (method == "HEAD") continue;
      drafts.push_back({derive(path, method, entry), path});
    }
  }
  for (const ExtraOperation& row : extra_operations()) {
    Operation op = derive(row.path, row.method, entry_or_empty(table, row.key));
    op.command = std::string(row.command);
    op.id = dotted(row.command);
    drafts.push_back({std::move(op), key_if_present(table, row.key)});
  }
  for (std::string_view action : content_topic_actions()) {
    Operation op = derive(kContentTopicsPath, "POST", entry_or_empty(table, kContentTopicsPath));
    op.command = "content topics " + std::string(action);
    op.id = dotted(op.command);
    op.defaults.set("action", action);
    // Analysis runs a model outside the service.
    if (action == "analyse") op.effect = "external";
    drafts.push_back({std::move(op), key_if_present(table, kContentTopicsPath)});
  }

  refine_all(drafts);
  std::vector<Operation> operations;
  operations.reserve(drafts.size());
  for (Draft& d : drafts) {
    fold_create(d.op);
    operations.push_back(std::move(d.op));
  }
  std::sort(operations.begin(), operations.end(),
            [](const Operation& a, const Operation& b) { return a.id < b.id; });
  return operations;
}

}  // namespace tarn::catalog
