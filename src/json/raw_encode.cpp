#include "json/raw_encode.h"

#include <algorithm>

#include "json/text_scan.h"

namespace tarn::json {

namespace {

constexpr std::size_t kWriteChunkBytes = 256 * 1024;

// Which ASCII bytes a string may hold to be copied as it is, without and
// with HTML escaping: what the encoder writes as themselves, and no
// backslash, so that the decoded text is the written one.
struct CopiedBytes {
  bool copied[2][256];
  constexpr CopiedBytes() : copied() {
    for (int c = 0x20; c < 0x80; ++c) {
      bool ok = c != '"' && c != '\\';
      copied[0][c] = ok;
      copied[1][c] = ok && c != '<' && c != '>' && c != '&';
    }
  }
};
constexpr CopiedBytes kCopied;

// Byte order of keys, as plain objects sort them.
bool key_sorts_before(std::string_view a, std::string_view b) noexcept {
  if (!a.empty() && !b.empty() && a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  return a < b;
}

}  // namespace

RawEncoder::RawEncoder(std::string& out, EncodeOptions options, Writer* writer)
    : out_(out), options_(options), writer_(writer) {}

void RawEncoder::value(const RawValue& root, int base_depth) {
  end_ = root.text().data() + root.text().size();
  ends_ = root.ends();
  std::vector<Open> open;
  const char* pending = root.text().data();
  while (pending != nullptr) {
    const char* p = pending;
    pending = nullptr;
    switch (*p) {
      case '"': string(p); break;
      case 't':
        out_ += "true";
        after_ = p + 4;
        break;
      case 'f':
        out_ += "false";
        after_ = p + 5;
        break;
      case 'n':
        out_ += "null";
        after_ = p + 4;
        break;
      case '[': {
        const char* first = skip_space(p + 1, end_);
        if (*first == ']') {
          out_ += "[]";
          after_ = first + 1;
        } else {
          out_ += '[';
          open.push_back(Open{false, 0, 0, 0, 0, first});
        }
        break;
      }
      case '{': {
        const std::size_t keys = keys_.size();
        const std::size_t base = members_.size();
        const char* close = nullptr;
        std::size_t count = open_object(p, close);
        if (count == 0) {
          out_ += "{}";
          after_ = close + 1;
        } else {
          out_ += '{';
          open.push_back(Open{true, 0, base, count, keys, close});
        }
        break;
      }
      default: number(p);
    }
    // The next element of the innermost open container, closing those
    // that have none left.
    while (!open.empty()) {
      Open& top = open.back();
      const int depth = base_depth + static_cast<int>(open.size()) - 1;
      if (top.next > 0) flush_when_full();
      if (top.object) {
        if (top.next < top.count) {
          separator(top.next == 0, depth + 1);
          const Member& m = members_[top.base + top.next];
          if (m.quoted != nullptr) {
            out_.append(m.quoted, m.key.size() + 2);
          } else {
            append_string(out_, m.key, options_.escape_html);
          }
          out_ += options_.indent ? ": " : ":";
          pending = m.value;
          ++top.next;
          break;
        }
        after_ = top.at + 1;
        members_.resize(top.base);
        keys_.resize(top.keys);
      } else {
        const char* next = top.at;
        if (top.next > 0) {
          next = skip_space(after_, end_);
          if (*next == ',') {
            next = skip_space(next + 1, end_);
          } else {
            after_ = next + 1;  // past the close
            next = nullptr;
          }
        }
        if (next != nullptr) {
          separator(top.next == 0, depth + 1);
          pending = next;
          ++top.next;
          break;
        }
      }
      if (options_.indent) newline(depth);
      out_ += top.object ? '}' : ']';
      open.pop_back();
    }
  }
}

// Gathers the members of the object at `p` sorted by key, the last of
// repeated keys kept, and finds its close.
std::size_t RawEncoder::open_object(const char* p, const char*& close) {
  const std::size_t base = members_.size();
  const char* q = skip_space(p + 1, end_);
  const bool* copied = kCopied.copied[options_.escape_html ? 1 : 0];
  while (*q != '}') {
    // Most keys are written as they are: their quoted text is kept.
    const char* k = q + 1;
    while (copied[static_cast<unsigned char>(*k)]) ++k;
    const char* key_end = nullptr;
    std::string_view key;
    const char* quoted = nullptr;
    if (*k == '"') {
      key_end = k + 1;
      key = std::string_view(q + 1, static_cast<std::size_t>(k - q - 1));
      quoted = q;
    } else {
      key_end = skip_value(q, end_);
      key = string_at(q, key_end, scratch_);
      if (key.data() == scratch_.data()) {
        keys_.push_back(scratch_);
        key = keys_.back();
      }
    }
    q = skip_space(skip_space(key_end, end_) + 1, end_);  // past the colon
    members_.push_back(Member{key, quoted, q});
    q = skip_space(skip_value(q, end_, ends_), end_);
    if (*q == ',') q = skip_space(q + 1, end_);
  }
  close = q;
  auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
  auto less = [](const Member& a, const Member& b) { return key_sorts_before(a.key, b.key); };
  if (members_.size() - base <= 16) {
    // Objects are small: insertion sort, which keeps equal keys in order.
    for (auto it = first + 1; it < members_.end(); ++it) {
      Member m = *it;
      auto j = it;
      for (; j > first && less(m, *(j - 1)); --j) *j = *(j - 1);
      *j = m;
    }
  } else {
    std::stable_sort(first, members_.end(), less);
  }
  // Of repeated keys the last one wins, as when decoding into a map.
  auto out = first;
  for (auto it = first; it != members_.end(); ++it) {
    if (it + 1 != members_.end() && (it + 1)->key == it->key) continue;
    *out++ = *it;
  }
  members_.erase(out, members_.end());
  return members_.size() - base;
}

void RawEncoder::string(const char* p) {
  const bool* copied = kCopied.copied[options_.escape_html ? 1 : 0];
  const char* q = p + 1;
  while (copied[static_cast<unsigned char>(*q)]) ++q;
  if (*q == '"') {
    out_.append(p, static_cast<std::size_t>(q + 1 - p));
    after_ = q + 1;
    return;
  }
  after_ = skip_value(p, end_);
  const char* at = p;
  decode_string(at, after_, scratch_);
  append_string(out_, scratch_, options_.escape_html);
}

void RawEncoder::number(const char* p) {
  after_ = skip_value(p, end_);
  const std::string_view token(p, static_cast<std::size_t>(after_ - p));
  if (is_short_integer(token) || is_shortest_decimal(token)) {
    out_ += token;  // the encoder writes these digit for digit
    return;
  }
  double n = 0;
  number_value(token, n);
  append_number(out_, n);
}

// The comma before every element but the first, and in the indented form
// the line break and indentation: the encoder's layout.
void RawEncoder::separator(bool first, int depth) {
  if (!options_.indent) {
    if (!first) out_ += ',';
    return;
  }
  // Both in one append, as long as the indentation fits the template.
  static constexpr std::string_view kBreak = ",\n                                                                ";
  const auto n = static_cast<std::size_t>(depth) * 2 + 2;
  if (n <= kBreak.size()) {
    out_.append(kBreak.data() + (first ? 1 : 0), first ? n - 1 : n);
    return;
  }
  if (!first) out_ += ',';
  newline(depth);
}

void RawEncoder::newline(int depth) {
  static constexpr std::string_view kSpaces = "\n                                                                ";
  const auto n = static_cast<std::size_t>(depth) * 2 + 1;
  if (n <= kSpaces.size()) {
    out_.append(kSpaces.data(), n);
    return;
  }
  out_ += '\n';
  out_.append(n - 1, ' ');
}

void RawEncoder::flush_when_full() {
  if (writer_ == nullptr || out_.size() < kWriteChunkBytes) return;
  if (!error_) error_ = writer_->write(out_);
  out_.clear();
}

Error RawEncoder::finish() {
  if (writer_ == nullptr) return {};
  if (!error_ && !out_.empty()) error_ = writer_->write(out_);
  out_.clear();
  return error_;
}

}  // namespace tarn::json
