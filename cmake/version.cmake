# Writes the version header from the abbreviated git revision ("dev" outside
# a checkout), touching the file only when the text changes.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=8 HEAD
  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR revision STREQUAL "")
  set(revision "dev")
endif()
set(content "#pragma once\n#define TARN_VERSION \"${revision}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
