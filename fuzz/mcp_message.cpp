// The agent server's framing and the decoding of tool arguments. Lines of
// any bytes are answered with protocol messages or not at all, and the
// arguments of a catalog call, whatever they hold, never set a runner
// setting that reaches local files, the format or the time limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "json/parse.h"
#include "mcp/catalog_arguments.h"
#include "mcp/server.h"
#include "program/builtin_commands.h"
#include "runner/operation_path.h"
#include "util/strings.h"
#include "util/writer.h"

namespace {

using namespace tarn;

void serve_lines(std::string_view text) {
  StringWriter out;
  {
    // Commands answer at once: the server's own handling is under test.
    mcp::AppRunner run_app = [](const std::vector<std::string>&, const mcp::AppWork&) {
      return mcp::CliOutcome{true, "{}\n", {}, {}};
    };
    mcp::Server server(mcp::ServerOptions{}, program::builtin_commands(), run_app, out, "fuzz", Context::background());
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t nl = text.find('\n', start);
      if (nl == std::string_view::npos) nl = text.size();
      server.handle_line(text.substr(start, nl - start));
      start = nl + 1;
    }
  }
  for (const std::string& line : split(out.text(), "\n")) {
    if (line.empty()) continue;
    auto message = json::parse(line);
    if (!message || !message->is_object() || message->find("jsonrpc") == nullptr) std::abort();
  }
}

void decode_arguments(const std::uint8_t* data, std::string_view text) {
  auto arguments = json::parse(text);
  if (!arguments || !arguments->is_object()) return;
  static const std::vector<catalog::Operation> operations = catalog::All();
  const catalog::Operation& op = operations[data[0] % operations.size()];
  auto decoded = mcp::decode_catalog_arguments(op, arguments->as_object());
  if (!decoded) {
    if (decoded.error().message().empty()) std::abort();
    return;
  }
  const runner::Invocation& inv = decoded->invocation;
  const runner::Invocation plain;
  if (!inv.output.empty() || !inv.file.empty() || inv.format != "json" || inv.timeout != plain.timeout ||
      inv.upload_field != plain.upload_field || inv.stream) {
    std::abort();
  }
  const std::vector<std::string> allowed = runner::path_parameters(op.path);
  for (const auto& [key, value] : inv.paths) {
    bool known = false;
    for (const std::string& name : allowed) known = known || name == key;
    if (!known) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  serve_lines(text);
  decode_arguments(data, text);
  return 0;
}
