// Checks that a text is one JSON document while it arrives, piece by
// piece, accepting exactly what the decoder (parse.h) accepts: the same
// grammar, the same nesting limit, numbers that fit a double. A large
// answer is checked as each piece comes in, while the piece is still in
// the processor's cache, instead of in a second pass over the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/container_ends.h"

namespace tarn::json {

class TextValidator {
 public:
  // Notes where each list or object of `noted_from` bytes or more closes,
  // and an element start about every `element_spacing` bytes in lists open
  // that long.
  explicit TextValidator(std::size_t noted_from = kNotedFrom, std::size_t element_spacing = kElementSpacing)
      : noted_from_(noted_from), element_spacing_(element_spacing), next_element_note_(element_spacing) {}

  // Reads the next piece of the text; a piece may end anywhere, even
  // inside a token.
  void feed(std::string_view piece);
  // True when everything fed is one valid document.
  bool finish();
  // False once the text can no longer be valid.
  bool ok() const { return state_ != State::failed; }
  // Where the large containers close, in offsets from the first byte fed.
  ContainerEnds& ends() { return ends_; }

  // Smaller containers cost less to scan than to look up.
  static constexpr std::size_t kNotedFrom = 4096;
  // A long list is written in pieces of about this much text: enough to
  // outweigh handing a piece to another thread, few enough in flight
  // (util/pieces_in_order.h) to hold little of the output at once.
  static constexpr std::size_t kElementSpacing = 256 * 1024;

 private:
  enum class State : std::uint8_t {
    value,           // a value must follow
    value_or_close,  // after "[": a value or "]"
    key_or_close,    // after "{": a key or "}"
    key,             // after "," in an object
    colon,           // after a key
    after_value,     // "," or the container's close; at the top only space
    string,          // inside quotes
    escape,          // after a backslash
    unicode,         // inside \uXXXX
    number,          // inside a number
    literal,         // inside true, false or null
    failed,
  };

  struct Open {
    std::size_t at;  // offset of the bracket
    char bracket;    // '{' or '['
  };

  const char* run(const char* p, const char* end, const char* begin);
  const char* pause(State state, bool key, const char* p);
  bool close(char c, std::size_t at);
  void note_element_start(std::size_t at);
  bool number_ends(std::string_view token);

  State state_ = State::value;
  bool key_string_ = false;     // the open string is a member's key
  int hex_left_ = 0;            // digits still due in \uXXXX
  std::string_view literal_;    // what is left of true, false or null (cut by a piece's end)
  std::string number_;          // a number cut between pieces, so far
  std::vector<Open> open_;      // every open container
  std::size_t fed_ = 0;         // bytes fed before the current piece
  std::size_t noted_from_;
  std::size_t element_spacing_;
  std::size_t next_element_note_;
  ContainerEnds ends_;
};

// True when `text` is one valid JSON document.
bool valid_text(std::string_view text);

}  // namespace tarn::json
