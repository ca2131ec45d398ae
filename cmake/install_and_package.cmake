# ---- Installation and the Debian package -------------------------------------
# `cmake --install build` lays out bin/tarn, the chart module under lib/tarn/
# (found relative to the program), the manual page and the completion scripts
# where bash-completion, zsh and fish look for a vendor's; `make package`
# builds a .deb of the same tree.

# The manual page, written from the table of built-in commands.
add_executable(tarn_man_page tools/man-page/main.cpp)
target_compile_options(tarn_man_page PRIVATE ${TARN_WARNINGS})
target_link_libraries(tarn_man_page PRIVATE tarn_core)
set(TARN_MAN_PAGE ${CMAKE_BINARY_DIR}/share/tarn.1)
add_custom_command(OUTPUT ${TARN_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share
  COMMAND tarn_man_page ${TARN_MAN_PAGE} ${TARN_DEFAULT_HOST}
  DEPENDS tarn_man_page
  COMMENT "Writing the manual page")

# The completion scripts, as `tarn completion <shell>` writes them.
set(TARN_COMPLETIONS ${CMAKE_BINARY_DIR}/share/tarn.bash ${CMAKE_BINARY_DIR}/share/_tarn ${CMAKE_BINARY_DIR}/share/tarn.fish)
add_custom_command(OUTPUT ${TARN_COMPLETIONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share
  COMMAND sh -c "\"$1\" completion bash > tarn.bash" sh $<TARGET_FILE:tarn>
  COMMAND sh -c "\"$1\" completion zsh > _tarn" sh $<TARGET_FILE:tarn>
  COMMAND sh -c "\"$1\" completion fish > tarn.fish" sh $<TARGET_FILE:tarn>
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/share
  DEPENDS tarn
  COMMENT "Writing the completion scripts"
  VERBATIM)
add_custom_target(tarn_share ALL DEPENDS ${TARN_MAN_PAGE} ${TARN_COMPLETIONS})

install(TARGETS tarn RUNTIME DESTINATION bin)
install(FILES ${TARN_MAN_PAGE} DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/share/tarn.bash DESTINATION share/bash-completion/completions RENAME tarn)
install(FILES ${CMAKE_BINARY_DIR}/share/_tarn DESTINATION share/zsh/vendor-completions)
install(FILES ${CMAKE_BINARY_DIR}/share/tarn.fish DESTINATION share/fish/vendor_completions.d)

# The libraries tarn opens on first use are not linked, so dpkg-shlibdeps
# cannot see them in the program; this probe links exactly those, and the
# package's dependencies are read off it (cmake/package_dependencies.cmake)
# together with what the installed files link.
add_executable(tarn_runtime_libraries EXCLUDE_FROM_ALL cmake/runtime_libraries.c)
target_link_libraries(tarn_runtime_libraries PRIVATE
  -Wl,--no-as-needed CURL::libcurl OpenSSL::Crypto PkgConfig::SYSTEMD Freetype::Freetype EXPAT::EXPAT PNG::PNG
  date::date-tz ${HARFBUZZ_LINK_LIBRARIES} ${FONTCONFIG_LINK_LIBRARIES} -Wl,--as-needed)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "tarn developers <tarn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client of the Tarn marketing analytics and publishing service")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, fonts-noto-cjk, gnome-keyring")
set(CPACK_TARN_RUNTIME_PROBE $<TARGET_FILE:tarn_runtime_libraries>)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_dependencies.cmake)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package_dependencies.cmake
     INPUT ${CMAKE_SOURCE_DIR}/cmake/package_dependencies.cmake.in)
include(CPack)
# ------------------------------------------------------------------------------
