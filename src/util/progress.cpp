/*
 * TerminalProgress redraws one status row with a carriage return and erase-to-end-of-line,
 * throttled by an injected clock. progress_on picks it or silence from isatty and the window
 * width. The formatters build transfer lines in decimal units.
 */
#include "util/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace tarn {

TerminalProgress::TerminalProgress(Writer& out, std::size_t width, Now now)
    : out_(out), width_(width), now_(std::move(now)) {}

TerminalProgress::~TerminalProgress() { clear(); }

void TerminalProgress::show(std::string_view line) {
  auto now = now_();
  // The first draw, and the first after a clear, always go through; only later ones within
  // kMinRedraw of the last draw are dropped.
  if (drawn_ && now - last_draw_ < kMinRedraw) return;
  // One row at most: a wrapped line could not be erased with a carriage
  // return. Cut between characters, not inside one.
  if (width_ > 1 && line.size() > width_ - 1) {
    std::size_t cut = width_ - 1;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut);
  }
  std::string draw = "\r";
  // Texts from the service or the command line must not steer the terminal.
  for (char c : line) draw.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
  draw.append("\x1b[K");
  (void)out_.write(draw);
  drawn_ = true;
  last_draw_ = now;
}

void TerminalProgress::clear() {
  if (!drawn_) return;
  (void)out_.write("\r\x1b[K");
  drawn_ = false;
}

std::unique_ptr<Progress> progress_on(int fd, Writer& out) {
  if (::isatty(fd) != 1) return std::make_unique<SilentProgress>();
  winsize size{};
  std::size_t width = 80;
  // Falls back to 80 columns when the size can't be read or is reported as zero.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) width = size.ws_col;
  return std::make_unique<TerminalProgress>(out, width);
}

std::string format_byte_count(double bytes) {
  static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB"};
  std::size_t unit = 0;
  // Divides by 1000 until the value is below 1000 or the unit is TB: 2.5e12 becomes 2.5 after four
  // steps.
  while (bytes >= 1000 && unit + 1 < std::size(kUnits)) {
    bytes /= 1000;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
  }
  return text;
}

std::string format_seconds(double seconds) {
  // Negative times count as zero. Rounding happens before the unit is chosen, so 59.6 s shows as 1
  // min 00 s.
  long long s = std::llround(std::max(0.0, seconds));
  char text[32];
  if (s < 60) {
    std::snprintf(text, sizeof text, "%lld s", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, (s % 3600) / 60);
  }
  return text;
}

std::string transfer_line(std::string_view verb, double done, double total, double elapsed_seconds) {
  std::string line(verb);
  line += " " + format_byte_count(done);
  if (total > 0) line += " of " + format_byte_count(total);
  // Too early a rate is noise.
  if (elapsed_seconds >= 0.5) {
    double rate = done / elapsed_seconds;
    line += ", " + format_byte_count(rate) + "/s";
    // The time left needs a known total, a nonzero rate and work still to do: 26 MB left at 1 MB/s
    // gives 26 s.
    if (total > 0 && rate > 0 && done < total) line += ", " + format_seconds((total - done) / rate) + " left";
  }
  return line;
}

}  // namespace tarn
