# Script half of tarn_embed_file: writes the bytes of INPUT as string
# literals of 64 bytes a line (string literals compile far faster than
# brace lists of this size).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "(................................................................................................................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REGEX REPLACE "\n$" "" escaped "${escaped}")
string(REPLACE "\n" "\"\n    \"" escaped "${escaped}")
math(EXPR size "${hex_length} / 2")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}" "// Generated from ${name}; do not edit.
#include <string_view>

namespace ${NAMESPACE} {
namespace {
const char ${FUNCTION}_bytes[] =
    \"${escaped}\";
}  // namespace

std::string_view ${FUNCTION}() { return {${FUNCTION}_bytes, ${size}}; }

}  // namespace ${NAMESPACE}
")
