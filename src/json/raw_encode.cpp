#include "json/raw_encode.h"

#include <algorithm>
#include <cstring>

#include "json/text_scan.h"
#include "util/pieces_in_order.h"

namespace tarn::json {

namespace {

constexpr std::size_t kWriteChunkBytes = 256 * 1024;

// How many levels of nesting remember their last order of keys.
constexpr std::size_t kKeyOrderDepths = 8;

// Byte order of keys, as plain objects sort them.
bool key_sorts_before(std::string_view a, std::string_view b) noexcept {
  if (!a.empty() && !b.empty() && a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  return a < b;
}

}  // namespace

RawEncoder::RawEncoder(std::string& out, EncodeOptions options, Writer* writer)
    : out_(&out), at_(room_.data()), limit_(room_.data()), options_(options), writer_(writer) {}

void RawEncoder::value(const RawValue& root, int base_depth) {
  end_ = root.text().data() + root.text().size();
  ends_ = root.ends();
  write_value(root.text().data(), base_depth);
  hand_over();
}

const char* RawEncoder::elements(const char* first, const char* stop, const char* end, const ContainerEnds* ends,
                                 int depth, bool leading) {
  end_ = end;
  ends_ = ends;
  return each_element(first, stop, depth, leading, false);
}

const char* RawEncoder::lines(const char* first, const char* stop, const char* end, const ContainerEnds* ends) {
  end_ = end;
  ends_ = ends;
  return each_element(first, stop, 0, true, true);
}

const char* RawEncoder::each_element(const char* first, const char* stop, int depth, bool leading, bool as_lines) {
  const char* p = first;
  for (bool first_element = leading;; first_element = false) {
    if (!as_lines) separator(first_element, depth);
    write_value(p, depth);
    if (as_lines) put('\n');
    const char* next = skip_space(after_, end_);
    if (*next != ',') {
      hand_over();
      return next;  // the close
    }
    next = skip_space(next + 1, end_);
    if (next == stop) {
      hand_over();
      return stop;
    }
    p = next;
    flush_when_full();
  }
}

// A container opened on `open`, its fields but these left zero.
RawEncoder::Open& RawEncoder::push_open(std::vector<Open>& open, bool object, const char* at) {
  Open& opened = open.emplace_back();
  opened.object = object;
  opened.at = at;
  return opened;
}

// The value at `at`, which ends before end_.
void RawEncoder::write_value(const char* at, int base_depth) {
  // The stack is the encoder's, so that writing many small values (the
  // lines of NDJSON, the cells of CSV) allocates it once.
  std::vector<Open>& open = open_;
  open.clear();
  const char* pending = at;
  while (pending != nullptr) {
    const char* p = pending;
    const char* known_end = pending_end_;
    pending = nullptr;
    pending_end_ = nullptr;
    switch (*p) {
      case '"':
        if (known_end != nullptr && pending_as_is_) {
          put(std::string_view(p, static_cast<std::size_t>(known_end - p)));
          after_ = known_end;
        } else {
          string(p);
        }
        break;
      case 't':
        put("true");
        after_ = p + 4;
        break;
      case 'f':
        put("false");
        after_ = p + 5;
        break;
      case 'n':
        put("null");
        after_ = p + 4;
        break;
      case '[': {
        const char* first = skip_space(p + 1, end_);
        if (*first == ']') {
          put("[]");
          after_ = first + 1;
        } else if (std::vector<const char*> bounds;
                   writer_ != nullptr && !(bounds = list_piece_starts(p, end_, ends_)).empty()) {
          after_ = list_in_pieces(p, bounds, base_depth + static_cast<int>(open.size())) + 1;
        } else {
          put('[');
          push_open(open, false, first);
        }
        break;
      }
      case '{': {
        const std::size_t keys = keys_.size();
        const std::size_t base = members_.size();
        const char* close = nullptr;
        const std::uint32_t* order = nullptr;
        std::size_t count = open_object(p, close, order, open.size());
        if (count == 0) {
          put("{}");
          after_ = close + 1;
        } else {
          put('{');
          Open& object = push_open(open, true, close);
          object.base = base;
          object.count = count;
          object.keys = keys;
          object.order = order;
        }
        break;
      }
      default: number(p, known_end != nullptr ? known_end : skip_value(p, end_));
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
          const Member& m = members_[top.base + (top.order != nullptr ? top.order[top.next] : top.next)];
          if (m.quoted != nullptr) {
            put(std::string_view(m.quoted, m.key.size() + 2));
          } else {
            put_escaped(m.key);
          }
          put(':');
          if (options_.indent) put(' ');
          pending = m.value;
          pending_end_ = m.value_end;
          pending_as_is_ = m.as_is;
          ++top.next;
          break;
        }
        after_ = top.at + 1;
        members_.resize(top.base);
        if (keys_.size() != top.keys) keys_.resize(top.keys);  // a deque's resize costs even when it changes nothing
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
      put(top.object ? '}' : ']');
      open.pop_back();
    }
  }
}

// Writes the list opening at `open`, `depth` levels deep, in the pieces
// that begin at `bounds`; returns its close.
const char* RawEncoder::list_in_pieces(const char* open, const std::vector<const char*>& bounds, int depth) {
  put('[');
  flush();
  const char* close = nullptr;  // found by the last piece
  PerWorker<RawEncoder> encoders;
  Error error = make_and_write_in_order(
      bounds.size(),
      [&](std::size_t i, std::size_t worker, std::string& piece) {
        RawEncoder& encoder = encoders.get(worker, piece, options_);
        encoder.output_to(piece);
        const char* stop = i + 1 < bounds.size() ? bounds[i + 1] : nullptr;
        const char* reached = encoder.elements(bounds[i], stop, end_, ends_, depth + 1, i == 0);
        if (stop == nullptr) close = reached;
      },
      [&](std::string_view piece) { return error_ ? Error() : writer_->write(piece); });
  if (!error_) error_ = error;
  // A failed write stops the pieces before the last.
  if (close == nullptr) close = skip_value(open, end_, ends_) - 1;
  if (options_.indent) newline(depth);
  put(']');
  return close;
}

// Gathers the members of the object at `p` sorted by key, the last of
// repeated keys kept, and finds its close.
std::size_t RawEncoder::open_object(const char* p, const char*& close, const std::uint32_t*& order,
                                    std::size_t depth) {
  const std::size_t base = members_.size();
  const char* q = skip_space(p + 1, end_);
  if (key_orders_.empty()) key_orders_.resize(kKeyOrderDepths);
  KeyOrder* last = depth < kKeyOrderDepths ? &key_orders_[depth] : nullptr;
  // Keys in the places of the last object's at this depth are recognised
  // by comparing, without scanning them.
  std::size_t recognised = 0;
  const char* expected = last != nullptr ? last->keys.data() : nullptr;
  while (*q != '}') {
    const std::size_t place = members_.size() - base;
    StringScan key_scan{nullptr, false, false};
    if (last != nullptr && recognised == place && place < last->key_sizes.size() && last->written_as_is[place] != 0) {
      const std::size_t n = last->key_sizes[place];
      if (quotes_exactly(q, end_, std::string_view(expected, n))) {
        key_scan = StringScan{q + n + 2, true, false};
        ++recognised;
      }
    }
    if (last != nullptr && place < last->key_sizes.size()) expected += last->key_sizes[place];
    // Most keys are written as they are: their quoted text is kept.
    if (key_scan.after == nullptr) key_scan = scan_string(q, end_, options_.escape_html);
    std::string_view key;
    const char* quoted = nullptr;
    if (key_scan.as_is && !key_scan.escaped) {
      key = std::string_view(q + 1, static_cast<std::size_t>(key_scan.after - q - 2));
      quoted = q;
    } else {
      // Decoded (invalid UTF-8 reads as U+FFFD), and written from its
      // decoded text; a key with <, > or & only is its own text.
      key = string_at(q, key_scan.after, scratch_);
      if (key.data() == scratch_.data()) {
        keys_.push_back(scratch_);
        key = keys_.back();
      }
    }
    q = skip_space(skip_space(key_scan.after, end_) + 1, end_);  // past the colon
    // The value's end is found once, and what writing it needs with it.
    const char* value = q;
    const char* value_end = nullptr;
    const char* known_end = nullptr;  // for strings and numbers
    bool as_is = false;
    if (*q == '"') {
      const StringScan value_scan = scan_string(q, end_, options_.escape_html);
      value_end = known_end = value_scan.after;
      as_is = value_scan.as_is;
    } else if (*q == '-' || (*q >= '0' && *q <= '9')) {
      value_end = known_end = skip_value(q, end_);
    } else {
      value_end = skip_value(q, end_, ends_);
    }
    Member& member = members_.emplace_back();
    member.key = key;
    member.quoted = quoted;
    member.value = value;
    member.value_end = known_end;
    member.as_is = as_is;
    member.index = static_cast<std::uint32_t>(place);
    q = skip_space(value_end, end_);
    if (*q == ',') q = skip_space(q + 1, end_);
  }
  close = q;
  const std::size_t count = members_.size() - base;
  if (last != nullptr && count >= 2 && recognised == count && count == last->key_sizes.size()) {
    order = last->order.data();
    return last->order.size();
  }
  order = order_members(base, last);
  return order != nullptr ? last->order.size() : members_.size() - base;
}

// Sorts the members from `base` on by key and keeps the last of repeated
// keys, as decoding into a map does; or, when they are the keys of `last`
// in the same text order, leaves them and returns the order found for it.
const std::uint32_t* RawEncoder::order_members(std::size_t base, KeyOrder* last) {
  if (last != nullptr && same_keys(base, *last)) return last->order.data();
  const std::size_t count = members_.size() - base;
  if (last != nullptr) {
    last->keys.clear();
    last->key_sizes.clear();
    last->written_as_is.clear();
    for (std::size_t i = base; i < members_.size(); ++i) {
      last->keys += members_[i].key;
      last->key_sizes.push_back(static_cast<std::uint32_t>(members_[i].key.size()));
      last->written_as_is.push_back(members_[i].quoted != nullptr ? 1 : 0);
    }
  }
  auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
  auto less = [](const Member& a, const Member& b) { return key_sorts_before(a.key, b.key); };
  if (count < 2) {
    // Nothing to order (and an empty object may have no members' storage
    // to step into).
  } else if (count <= 16) {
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
  auto out = first;
  for (auto it = first; it != members_.end(); ++it) {
    if (it + 1 != members_.end() && (it + 1)->key == it->key) continue;
    *out++ = *it;
  }
  members_.erase(out, members_.end());
  if (last == nullptr) return nullptr;
  last->order.clear();
  for (std::size_t i = base; i < members_.size(); ++i) last->order.push_back(members_[i].index);
  return nullptr;
}

// True when the members from `base` on are the keys of the last object
// sorted at their depth, in the same text order.
bool RawEncoder::same_keys(std::size_t base, const KeyOrder& last) const {
  const std::size_t count = members_.size() - base;
  if (count < 2 || count != last.key_sizes.size()) return false;
  const char* keys = last.keys.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key = members_[base + i].key;
    if (key.size() != last.key_sizes[i] || std::memcmp(key.data(), keys, key.size()) != 0) return false;
    keys += key.size();
  }
  return true;
}

void RawEncoder::string(const char* p) {
  const StringScan scan = scan_string(p, end_, options_.escape_html);
  after_ = scan.after;
  if (scan.as_is) {
    put(std::string_view(p, static_cast<std::size_t>(after_ - p)));
    return;
  }
  if (scan.only_html) {
    // Copied with <, > and & escaped, without decoding it first.
    make_room(static_cast<std::size_t>(after_ - p) * 6);
    for (const char* q = p; q < after_; ++q) {
      const char* escape = *q == '<' ? "\\u003c" : *q == '>' ? "\\u003e" : *q == '&' ? "\\u0026" : nullptr;
      if (escape == nullptr) {
        *at_++ = *q;
      } else {
        std::memcpy(at_, escape, 6);
        at_ += 6;
      }
    }
    return;
  }
  const char* at = p;
  decode_string(at, after_, scratch_);
  put_escaped(scratch_);
}

void RawEncoder::number(const char* p, const char* end) {
  after_ = end;
  const std::string_view token(p, static_cast<std::size_t>(after_ - p));
  if (const std::string_view digits = as_written_digits(token); !digits.empty()) {
    put(digits);  // the encoder writes these digit for digit
    return;
  }
  double n = 0;
  number_value(token, n);
  escaped_.clear();
  append_number(escaped_, n);
  put(escaped_);
}

// The comma before every element but the first, and in the indented form
// the line break and indentation: the encoder's layout.
void RawEncoder::separator(bool first, int depth) {
  if (!options_.indent) {
    if (!first) put(',');
    return;
  }
  // Both in one copy of a fixed size (the template is long enough for the
  // copy from either start), as long as the indentation fits the template.
  static constexpr char kBreak[] = ",\n                                                                                ";
  constexpr std::size_t kCopied = 66;
  static_assert(sizeof kBreak - 1 >= kCopied + 1);
  const auto n = static_cast<std::size_t>(depth) * 2 + 2;
  if (n <= kCopied) {
    make_room(kCopied);
    std::memcpy(at_, kBreak + (first ? 1 : 0), kCopied);
    at_ += first ? n - 1 : n;
    return;
  }
  if (!first) put(',');
  newline(depth);
}

void RawEncoder::newline(int depth) {
  static constexpr char kSpaces[] = "\n                                                                ";
  constexpr std::size_t kCopied = sizeof kSpaces - 1;
  const auto n = static_cast<std::size_t>(depth) * 2 + 1;
  make_room(std::max(n, kCopied));
  if (n <= kCopied) {
    std::memcpy(at_, kSpaces, kCopied);
  } else {
    *at_ = '\n';
    std::memset(at_ + 1, ' ', n - 1);
  }
  at_ += n;
}

void RawEncoder::put_escaped(std::string_view text) {
  escaped_.clear();
  append_string(escaped_, text, options_.escape_html);
  put(escaped_);
}

void RawEncoder::grow(std::size_t n) {
  const std::size_t used = static_cast<std::size_t>(at_ - room_.data());
  room_.resize(std::max(room_.size() * 2, used + n + kRoomSlack));
  at_ = room_.data() + used;
  limit_ = room_.data() + room_.size();
}

void RawEncoder::hand_over() {
  out_->append(room_.data(), static_cast<std::size_t>(at_ - room_.data()));
  at_ = room_.data();
}

void RawEncoder::flush() {
  if (writer_ == nullptr) {
    hand_over();
    return;
  }
  if (!error_ && !out_->empty()) error_ = writer_->write(*out_);
  out_->clear();
  if (!error_ && at_ != room_.data()) {
    error_ = writer_->write(std::string_view(room_.data(), static_cast<std::size_t>(at_ - room_.data())));
  }
  at_ = room_.data();
}

void RawEncoder::flush_when_full() {
  const auto held = static_cast<std::size_t>(at_ - room_.data());
  if (writer_ == nullptr) {
    if (held >= kWriteChunkBytes) hand_over();  // the room stays a chunk or so
    return;
  }
  if (out_->size() + held >= kWriteChunkBytes) flush();
}

Error RawEncoder::finish() {
  flush();
  return error_;
}

}  // namespace tarn::json
