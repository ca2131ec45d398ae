# Turns one file into a C++ source that returns its bytes from a function:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAMESPACE=tarn::x -DFUNCTION=name -P embed_file.cmake
# The function is declared as `std::string_view FUNCTION();` in NAMESPACE.
# Bytes are written as a hex array, since string literals over 64 KiB trip
# -Woverlength-strings.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "(................................................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(RELATIVE_PATH shown "${CMAKE_CURRENT_LIST_DIR}/.." "${INPUT}")
set(content "// Generated from ${shown}; edit that file instead.
#include <string_view>

namespace ${NAMESPACE} {
namespace {
// A final zero keeps the array non-empty; it is not part of the text.
const unsigned char kBytes[] = {
${bytes}0x00};
}  // namespace

std::string_view ${FUNCTION}() { return {reinterpret_cast<const char*>(kBytes), sizeof kBytes - 1}; }

}  // namespace ${NAMESPACE}
")
file(WRITE "${OUTPUT}" "${content}")
