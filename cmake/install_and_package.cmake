# ---- Installation and the Debian package -------------------------------------
# `cmake --install build` lays out bin/tarn, the chart module under lib/tarn/
# (found relative to the program), the manual page and the completion scripts
# where bash-completion, zsh and fish look for a vendor's, and the copyright
# and change log under share/doc/tarn/; `make package` builds a .deb of the
# same tree, its programs stripped, and a tarn-dbgsym package of their debug
# information.

# The manual page, written from the table of built-in commands.
add_executable(tarn_man_page tools/man-page/main.cpp)
target_compile_options(tarn_man_page PRIVATE ${TARN_WARNINGS})
target_link_libraries(tarn_man_page PRIVATE tarn_core)
target_include_directories(tarn_man_page PRIVATE ${CMAKE_SOURCE_DIR}/tools)
# Installed compressed, as man-db and Debian's policy expect (gzip -n: no
# name or time stamp in the file, so the same page gives the same bytes).
set(TARN_MAN_PAGE ${CMAKE_BINARY_DIR}/share/tarn.1)
add_custom_command(OUTPUT ${TARN_MAN_PAGE} ${TARN_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share
  COMMAND tarn_man_page ${TARN_MAN_PAGE} ${TARN_DEFAULT_HOST}
  COMMAND gzip -9nkf ${TARN_MAN_PAGE}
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
# The copyright of the package: tarn's own, then the notices of the font and
# the map data built into it. The change log: one entry for this release.
set(TARN_DOC ${CMAKE_BINARY_DIR}/share/doc)
file(READ ${CMAKE_SOURCE_DIR}/src/charts/data/fonts/LICENSE.DejaVuSans.txt TARN_FONT_LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/src/charts/data/world-map-attribution.txt TARN_MAP_ATTRIBUTION)
configure_file(${CMAKE_SOURCE_DIR}/cmake/copyright.in ${TARN_DOC}/copyright @ONLY)
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%aD
  OUTPUT_VARIABLE TARN_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TARN_RELEASE_DATE)
  string(TIMESTAMP TARN_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${TARN_DOC}/changelog @ONLY)
add_custom_command(OUTPUT ${TARN_DOC}/changelog.gz
  COMMAND gzip -9nkf ${TARN_DOC}/changelog
  DEPENDS ${TARN_DOC}/changelog
  COMMENT "Compressing the change log")
add_custom_target(tarn_share ALL DEPENDS ${TARN_MAN_PAGE}.gz ${TARN_COMPLETIONS} ${TARN_DOC}/changelog.gz)

install(TARGETS tarn RUNTIME DESTINATION bin)
install(FILES ${TARN_MAN_PAGE}.gz DESTINATION share/man/man1)
install(FILES ${TARN_DOC}/copyright ${TARN_DOC}/changelog.gz DESTINATION share/doc/tarn)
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
  date::date-tz ${HARFBUZZ_LINK_LIBRARIES} ${FONTCONFIG_LINK_LIBRARIES} ${SIXEL_LINK_LIBRARIES} -Wl,--as-needed)

# What `make package` builds before cpack lays out the package. cpack builds
# nothing itself (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY), so packaging a tree
# whose tests are not built does not build them.
add_custom_target(tarn_package_contents)
add_dependencies(tarn_package_contents tarn tarn-charts tarn_share tarn_runtime_libraries)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tarn developers <tarn@tarn.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client for the Tarn game marketing service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tarn works with a video game's marketing on the Tarn service from the
terminal: Steam wishlists and store traffic, social channels, press and web
mentions, the marketing timeline, publishing, and any other operation of the
service's catalog. It exports the web dashboard's charts as JSON, SVG, PNG or
HTML.
.
Results are JSON documents (or CSV and NDJSON) for scripts. Sign-in is
approved in a browser, and the session is kept in the desktop keyring when
one is available. `tarn mcp` offers the same commands to AI agents through
the Model Context Protocol. Completion for bash, zsh and fish is included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs are stripped; their debug information goes to tarn-dbgsym
# (a .ddeb), under /usr/lib/debug/.build-id/ where debuggers look for it.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/mend_dbgsym_package.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, fonts-noto-color-emoji, fonts-noto-cjk, gnome-keyring")
set(CPACK_TARN_RUNTIME_PROBE $<TARGET_FILE:tarn_runtime_libraries>)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_dependencies.cmake)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package_dependencies.cmake
     INPUT ${CMAKE_SOURCE_DIR}/cmake/package_dependencies.cmake.in)
include(CPack)
# ------------------------------------------------------------------------------
