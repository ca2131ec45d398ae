// Reading a server-sent event stream as newline-delimited JSON events.
#include "client/command_error.h"
#include "client/api_client.h"
#include "json/encode.h"
#include "json/raw_encode.h"
#include "json/text_validator.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::client {

namespace {

constexpr std::size_t kMaxLine = 4 * kMiB;
constexpr std::size_t kErrorBodyLimit = kMiB;
constexpr std::string_view kEventsContract = "tarn.events.v1";

// The fields of the event being read and the identifier last received.
class EventReader {
 public:
  explicit EventReader(Writer& out) : out_(out) {}

  // Feeds body bytes; complete lines are processed at once, and the events
  // they complete leave together, in one write, before this returns.
  Error feed(std::string_view bytes) {
    Error read = read_lines(bytes);
    Error written = flush();
    return read ? read : written;
  }

  // The body ended: a last line without its line feed, then the pending event.
  Error finish() {
    Error read = line_.empty() ? Error() : take_line(line_);
    line_.clear();
    if (!read) read = dispatch();
    Error written = flush();
    return read ? read : written;
  }

  const std::string& last_id() const { return last_id_; }

 private:
  // A line whole within `bytes` is read where it lies; only a line split
  // between chunks is gathered in `line_`.
  Error read_lines(std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t newline = bytes.find('\n');
      std::string_view piece = bytes.substr(0, newline);
      if (line_.size() + piece.size() > kMaxLine) return Error::plain("event stream line longer than 4 MiB");
      if (newline == std::string_view::npos) {
        line_.append(piece);
        break;
      }
      bytes.remove_prefix(newline + 1);
      Error e;
      if (line_.empty()) {
        e = take_line(piece);
      } else {
        line_.append(piece);
        e = take_line(line_);
        line_.clear();
      }
      if (e) return e;
    }
    return {};
  }

  // Events already decoded leave even when a later line fails.
  Error flush() {
    if (ready_.empty()) return {};
    Error e = out_.write(ready_);
    ready_.clear();
    return e;
  }

  Error take_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return dispatch();
    if (line[0] == ':') return {};  // a comment
    std::string_view field = line;
    std::string_view value;
    if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      field = line.substr(0, colon);
      value = line.substr(colon + 1);
      if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
    }
    if (field == "data") {
      data_.append(value);
      data_ += '\n';
    } else if (field == "event") {
      type_.assign(value);
    } else if (field == "id") {
      last_id_.assign(value);
    }
    return {};
  }

  Error dispatch() {
    if (data_.empty()) {
      type_.clear();
      return {};
    }
    data_.pop_back();  // the line feed after the last data line
    // The line a record {contract, data, event, id} encodes to, written
    // straight from the data's text: JSON data as it decodes, anything
    // else as a string.
    ready_ += "{\"contract\":";
    json::append_string(ready_, kEventsContract, true);
    ready_ += ",\"data\":";
    if (json::valid_text(data_)) {
      json::RawEncoder(ready_, {false, true, false}).value(json::RawValue(data_));
    } else {
      json::append_string(ready_, data_, true);
    }
    data_.clear();
    ready_ += ",\"event\":";
    json::append_string(ready_, type_, true);
    type_.clear();
    ready_ += ",\"id\":";
    json::append_string(ready_, last_id_, true);
    ready_ += "}\n";
    return {};
  }

  Writer& out_;
  std::string line_;
  std::string ready_;  // events decoded from the current chunk, not yet written
  std::string data_;
  std::string type_;
  std::string last_id_;
};

class EventStreamSink final : public ResponseSink {
 public:
  explicit EventStreamSink(Writer& out) : reader_(out) {}

  bool on_head(const ResponseHead& head) override {
    head_seen_ = true;
    if (!head.ok()) {
      failed_ = true;
      return true;
    }
    if (!starts_with(head.headers.get("Content-Type"), "text/event-stream")) {
      not_a_stream_ = true;
      return false;
    }
    return true;
  }

  bool on_body(std::string_view chunk) override {
    if (failed_) {
      std::size_t room = kErrorBodyLimit - error_body_.size();
      error_body_.append(chunk.substr(0, room));
      return chunk.size() < room;
    }
    if (auto e = reader_.feed(chunk)) {
      error_ = e;
      return false;
    }
    return true;
  }

  EventReader& reader() { return reader_; }
  bool head_seen() const { return head_seen_; }
  bool failed() const { return failed_; }
  bool not_a_stream() const { return not_a_stream_; }
  const std::string& error_body() const { return error_body_; }
  const Error& error() const { return error_; }

 private:
  EventReader reader_;
  bool head_seen_ = false;
  bool failed_ = false;
  bool not_a_stream_ = false;
  std::string error_body_;
  Error error_;
};

}  // namespace

Error ApiClient::stream(const ContextPtr& ctx, const OperationRequest& request, Writer& out) {
  TRY_ASSIGN(auto token, access_token(ctx, false));
  HttpRequest http = operation_request(request, token, "text/event-stream");
  http.show_progress = false;

  EventStreamSink sink(out);
  auto head = transport->send(ctx, http, sink);
  if (!head && !sink.head_seen()) return head.error();
  if (head && sink.failed()) {
    return service_error(*head, sink.error_body(), CommandLineReport::Record);
  }
  if (head && sink.not_a_stream()) return Error::plain("operation did not return an event stream");

  Error read_error = head ? sink.error() : head.error();
  if (!read_error) return sink.reader().finish();
  // A line that is too long, or a write that failed, ends the stream as it is.
  if (head && sink.error()) return read_error;
  // The transport may notice the deadline a moment before the context does.
  Error ended = ctx->err();
  if (!ended && read_error.is(ErrorKind::DeadlineExceeded)) ended = Context::deadline_error();
  if (!ended && read_error.is(ErrorKind::Cancelled)) ended = Context::cancelled_error();
  if (!ended) return read_error;
  if (request.method == "GET") {
    json::Object end = json::Object::record({{"contract", kEventsContract},
                                             {"event", "stream_end"},
                                             {"id", sink.reader().last_id()},
                                             {"reason", ended.message()}});
    return out.write(json::compact_html_line(end));
  }
  return command_error("outcome_unknown",
                       "Stream ended before completion; inspect the thread or resource before sending again",
                       CommandErrorExtras().with_details(json::Object{{"last_event_id", sink.reader().last_id()}}));
}

}  // namespace tarn::client
