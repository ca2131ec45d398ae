# Run by cpack after it has built the packages (CPACK_POST_BUILD_SCRIPTS):
# mends the -dbgsym package as CMake 3.25 writes it. Its md5sums names each
# file by its path in cpack's staging folder rather than in the package, and
# it carries no /usr/share/doc entry; like Debian's own dbgsym packages, it
# gets /usr/share/doc/<name>-dbgsym as a link to the documentation of the
# package it depends on, and its debug files lose the executable bit.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(tree "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/dbgsym-mended")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK "${CPACK_PACKAGE_NAME}" "${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym" SYMBOLIC)
  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/lib/debug/*")
  list(SORT debug_files)
  set(sums "")
  foreach(name IN LISTS debug_files)
    file(CHMOD "${tree}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 "${tree}/${name}" sum)
    string(APPEND sums "${sum}  ${name}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
  execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
