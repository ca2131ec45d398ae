/*
 * Implements charts show. It renders the chart once as a document and a PNG through
 * render_chart_document_and_png, then writes the document when standard output is no terminal and
 * TARN_GRAPHICS is unset, and otherwise draws the PNG. The drawing kind comes from TARN_GRAPHICS,
 * else from asking the terminal, else Unicode blocks. The size comes from the terminal, then
 * COLUMNS and LINES, with pixel size from the terminal's answer. A caption line is written before
 * the drawing.
 */
#include "commands/charts/charts_show.h"

#include <png.h>

#include <chrono>

#include "charts/raster/raster_libraries.h"
#include "commands/charts/charts.h"
#include "json/parse.h"
#include "terminal/graphics_support.h"
#include "terminal/image_fit.h"
#include "terminal/inline_image.h"
#include "terminal/multiplexer.h"
#include "terminal/terminal.h"
#include "util/strings.h"
#include "view/text_width.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

using terminal::Graphics;

// Long enough for a terminal across a network, short enough that one that
// never answers costs no more than a blink.
constexpr std::chrono::milliseconds kAnswerLimit{400};

Result<terminal::Pixels> decode_png(std::string_view bytes) {
  // libpng may be unavailable at run time; that is reported as an error before any libpng call is
  // made.
  if (Error missing = charts::require_libpng()) return missing;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return Error::plain(std::string("decode chart PNG: ") + image.message);
  }
  // Set after begin_read, so finish_read converts whatever the file holds into 8-bit RGBA, four
  // bytes per pixel, the layout PNG_IMAGE_SIZE sizes the buffer for.
  image.format = PNG_FORMAT_RGBA;
  terminal::Pixels pixels{static_cast<int>(image.width), static_cast<int>(image.height),
                          std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 asks libpng for tightly packed rows; RGBA output needs no background or
  // colormap.
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return Error::plain(std::string("decode chart PNG: ") + image.message);
  }
  return pixels;
}

int number_from(const Environment& env, std::string_view name) {
  const std::string text(trim(env.value(name)));
  int n = 0;
  for (char c : text) {
    // Any non-digit, or an empty value, gives 0, which the caller treats as unknown. The bound
    // checked before each digit keeps n near a million at most, well inside int. For example,
    // "132" gives 132, "80x" gives 0 and "9999999" gives 0.
    if (c < '0' || c > '9' || n > 100000) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

terminal::BlockColours block_colours(const Environment& env) {
  // Without colour the blocks are drawn plain. COLORTERM truecolor or 24bit picks 24-bit colour,
  // and any other value picks the 256-colour palette.
  if (!terminal::colour_wanted(env)) return terminal::BlockColours::None;
  const std::string depth = env.value("COLORTERM");
  return depth == "truecolor" || depth == "24bit" ? terminal::BlockColours::TrueColour
                                                   : terminal::BlockColours::Palette256;
}

}  // namespace

std::string chart_caption(std::string_view document) {
  auto parsed = json::parse(document);
  // A document that does not parse, or is not an object, gives an empty caption, and the caller
  // then writes no caption line.
  if (!parsed || !parsed->is_object()) return {};
  std::vector<std::string> parts;
  if (const json::Value* chart = parsed->find("chart"); chart != nullptr && chart->is_object()) {
    const json::Value* title = chart->find("title");
    // A missing or non-string title is left out; the remaining parts are still joined.
    if (title != nullptr && title->is_string()) parts.push_back(view::printable_line(title->as_string()));
  }
  if (const json::Value* project = parsed->find("project"); project != nullptr && project->is_string()) {
    parts.push_back(view::printable_line(project->as_string()));
  }
  if (const json::Value* range = parsed->find("range"); range != nullptr && range->is_object()) {
    const json::Value* from = range->find("from");
    const json::Value* to = range->find("to");
    // The range appears only when both ends are strings.
    if (from != nullptr && to != nullptr && from->is_string() && to->is_string()) {
      parts.push_back(view::printable_line(from->as_string()) + " to " + view::printable_line(to->as_string()));
    }
  }
  return join(parts, " · ");
}

const cli::CommandDeclaration<ChartOptions>& charts_show_command() {
  static const cli::CommandDeclaration<ChartOptions> command{
      "charts show", chart_option_table(), nullptr, nullptr, cli::CommandFacts{.labelled = true}};
  return command;
}

Error run_charts_show(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // A flag in first place means the chart id is missing.
  if (words.empty() || words[0].starts_with("-")) {
    return Error::plain("usage: tarn charts show <chart-id> [--project slug] [--from date --to date] [--setting name=value]");
  }
  // Prefixed with "get" so the words are parsed exactly as charts get parses them.
  std::vector<std::string> get_words = {"get"};
  get_words.insert(get_words.end(), words.begin(), words.end());
  const std::optional<Graphics> chosen = terminal::graphics_named(trim(app.env.value("TARN_GRAPHICS")));
  const bool on_terminal = terminal::is_terminal(1);
  // The chart is computed before deciding where it goes, so a failing chart fails whether or not a
  // terminal is attached.
  TRY_ASSIGN(auto rendered, render_chart_document_and_png(app, ctx, get_words));
  if (!on_terminal && !chosen) {
    if (auto e = app.out.write(rendered.document)) return e;
    return app.out.write("\n");
  }

  // Off a terminal the size starts at zero and is filled only from COLUMNS and LINES.
  terminal::TerminalSize size = on_terminal ? terminal::terminal_size(1) : terminal::TerminalSize{};
  if (size.columns == 0) size.columns = number_from(app.env, "COLUMNS");
  if (size.rows == 0) size.rows = number_from(app.env, "LINES");
  // Blocks is the default when nothing was chosen and the terminal is not asked.
  terminal::GraphicsAnswer answer{chosen.value_or(Graphics::Blocks)};
  // The terminal is asked only when stdout is one and nothing was chosen, and the wait for its
  // answer is bounded by kAnswerLimit.
  if (!chosen && on_terminal) {
    terminal::ControllingTerminal tty;
    answer = terminal::detect_graphics(app.env, tty, kAnswerLimit);
  }
  // The pixel size from the terminal's answer is used only when the size query gave none.
  if (size.width_px == 0 && answer.width_px > 0) {
    size.width_px = answer.width_px;
    size.height_px = answer.height_px;
  }

  TRY_ASSIGN(auto pixels, decode_png(rendered.png));
  const terminal::ImageFit fit = terminal::fit_image(pixels.width, pixels.height, size);
  const bool tmux = terminal::inside_tmux(app.env);
  std::string drawn;
  switch (answer.graphics) {
    // Graphics::Kitty and Graphics::Iterm receive the PNG bytes themselves plus the fit; sixel and
    // blocks need the decoded pixels resized first.
    case Graphics::Kitty: drawn = terminal::kitty_image(rendered.png, fit, tmux); break;
    case Graphics::Iterm: drawn = terminal::iterm_image(rendered.png, fit, tmux); break;
    case Graphics::Sixel: {
      TRY_ASSIGN(auto sixel, terminal::sixel_image(terminal::resize(pixels, fit.width_px, fit.height_px), tmux));
      drawn = std::move(sixel);
      break;
    }
    case Graphics::Blocks:
      // Resized to twice fit.rows in height, two pixel rows per text row, before block_image draws
      // it.
      drawn = terminal::block_image(terminal::resize(pixels, fit.columns, fit.rows * 2), block_colours(app.env));
      break;
  }
  const std::string title = chart_caption(rendered.document);
  if (!title.empty()) {
    if (auto e = app.out.write(title + "\n")) return e;
  }
  return app.out.write(drawn);
}

}  // namespace tarn::commands
