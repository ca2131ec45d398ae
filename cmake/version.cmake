# Writes the version header: the release number (project(VERSION) in
# CMakeLists.txt) followed by "+" and the abbreviated git revision, such as
# "0.1.0+c8724418" (the release number alone outside a checkout). The text
# ends the User-Agent too, so it stays one word. The file is touched only
# when the text changes.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=8 HEAD
  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status ERROR_QUIET)
if(status EQUAL 0 AND NOT revision STREQUAL "")
  set(version "${VERSION}+${revision}")
else()
  set(version "${VERSION}")
endif()
set(content "#pragma once\n#define TARN_VERSION \"${version}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
