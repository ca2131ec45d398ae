# Turns a file into a C++ source that defines one function returning its
# bytes, so the program carries the file and never reads it at run time.
#
#   tarn_embed_file(<target> <input> <namespace> <function>)
#
# adds the generated source to <target>; declare the function yourself as
#   std::string_view <function>();
# inside <namespace>.
function(tarn_embed_file target input namespace function)
  get_filename_component(input_path "${input}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  set(output "${CMAKE_BINARY_DIR}/generated/embedded/${function}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input_path} -DOUTPUT=${output}
            -DNAMESPACE=${namespace} -DFUNCTION=${function}
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_file_generate.cmake"
    DEPENDS "${input_path}" "${CMAKE_SOURCE_DIR}/cmake/embed_file_generate.cmake"
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
