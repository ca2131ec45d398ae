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

namespace tarn::json {

class TextValidator {
 public:
  // Reads the next piece of the text; a piece may end anywhere, even
  // inside a token.
  void feed(std::string_view piece);
  // True when everything fed is one valid document.
  bool finish();
  // False once the text can no longer be valid.
  bool ok() const { return state_ != State::failed; }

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

  const char* structural(const char* p, const char* end);
  bool begin_value(char c);
  bool close(char c);
  bool end_number();

  State state_ = State::value;
  bool key_string_ = false;     // the open string is a member's key
  int hex_left_ = 0;            // digits still due in \uXXXX
  std::string_view literal_;    // what is left of true, false or null
  std::string number_;          // the number read so far
  std::vector<char> open_;      // '{' or '[' of every open container
};

// True when `text` is one valid JSON document.
bool valid_text(std::string_view text);

}  // namespace tarn::json
