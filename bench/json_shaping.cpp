// Reads a JSON document from a file and writes it the way the operation
// runner does: as the indented HTML-escaping document, or as CSV of a list.
// `generate` writes a realistic test document of the given size.
//
//   tarn_bench_json generate FILE MIB
//   tarn_bench_json json FILE > /dev/null
//   tarn_bench_json in-place FILE > /dev/null   (checked and written from its text)
//   tarn_bench_json csv FILE [FIELD] > /dev/null
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/output.h"
#include "json/encode.h"
#include "json/parse.h"
#include "json/raw_encode.h"
#include "json/text_validator.h"
#include "util/files.h"
#include "util/writer.h"

namespace {

int generate(const std::string& path, long mib) {
  const char* countries[] = {"US", "DE", "JP", "BR", "GB", "FR", "KR", "CN", "CA", "AU"};
  const char* titles[] = {"Launch trailer <1080p>", "Devlog #12: \"shaders & snow\"", "Café night – cozy build",
                          "Patch notes\n- fixes", "\xf0\x9f\x8e\xae Wishlist now"};
  std::string out = "{\"contract\":\"tarn.cli.v1\",\"rows\":[";
  const std::size_t target = static_cast<std::size_t>(mib) * 1024 * 1024;
  for (long i = 0; out.size() < target; ++i) {
    if (i > 0) out += ',';
    char row[512];
    std::snprintf(row, sizeof row,
                  "{\"date\":\"2025-%02ld-%02ld\",\"country\":\"%s\",\"wishlist_adds\":%ld,\"wishlist_deletes\":%ld,"
                  "\"conversion_rate\":%.4f,\"title\":",
                  i % 12 + 1, i % 28 + 1, countries[i % 10], (i * 7919) % 5000, (i * 31) % 97,
                  static_cast<double>(i % 1000) / 997.0);
    out += row;
    tarn::json::append_string(out, titles[i % 5], false);
    out += ",\"tags\":[\"organic\",\"steam\"],\"meta\":{\"source\":\"steam\",\"observed\":true}}";
  }
  out += "]}";
  return tarn::create_new_file(path, out) ? 1 : 0;
}

void report_memory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "max_rss_kib=%ld\n", usage.ru_maxrss);
}

int in_place(const char* path) {
  auto text = tarn::read_file(path);
  // As tarn reads an answer: checked with its large containers' ends and
  // long lists' element starts noted, then written from its text.
  tarn::json::TextValidator validator;
  if (text) validator.feed(*text);
  if (!text || !validator.finish()) {
    std::fprintf(stderr, "not a JSON document\n");
    return 1;
  }
  validator.ends().attach(*text);
  tarn::FdWriter out(1);
  std::string buffer;
  tarn::json::RawEncoder encoder(buffer, {true, true, true}, &out);
  encoder.value(tarn::json::RawValue(*text, &validator.ends()));
  buffer += '\n';
  tarn::Error err = encoder.finish();
  report_memory();
  return err ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "generate") == 0) return generate(argv[2], std::atol(argv[3]));
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s generate FILE MIB | json FILE | in-place FILE | csv FILE [FIELD]\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1];
  if (mode == "in-place") return in_place(argv[2]);
  auto value = tarn::json::parse_file(argv[2]);
  if (!value) {
    std::fprintf(stderr, "%s\n", value.error().message().c_str());
    return 1;
  }
  tarn::FdWriter out(1);
  tarn::Error err;
  if (mode == "json") {
    err = tarn::json::write_encoded(out, *value, {true, true, true});
  } else {
    auto rows = tarn::cli::select_fields(std::move(*value), argc > 3 ? argv[3] : "rows");
    if (!rows) {
      std::fprintf(stderr, "%s\n", rows.error().message().c_str());
      return 1;
    }
    err = tarn::cli::write_csv(out, *rows);
  }
  report_memory();
  if (err) {
    std::fprintf(stderr, "%s\n", err.message().c_str());
    return 1;
  }
  return 0;
}
