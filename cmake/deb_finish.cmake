# Run by CPack after it has made the Debian package (CPACK_POST_BUILD_SCRIPTS):
# the package is opened and made again as Debian's own tools make one.
#  - CPack adds maintainer scripts that call ldconfig whenever a shared object
#    lies under /usr/lib; ours are the program's private modules, which the
#    dynamic linker never looks up, so those scripts go.
#  - The Debian changelog goes in, compressed with gzip -9n (no name, no time),
#    with lintian's override for the one tag that does not fit a package made
#    outside Debian's archive: its first upload closes no bug, as there is no
#    request to package it in Debian's bug tracker.
#  - The checksums are worked out again, and dpkg-deb packs the tree with every
#    owner root and every time clamped to SOURCE_DATE_EPOCH, so two packages
#    of the same build are the same bytes.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(root "${deb}.tree")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${root}" COMMAND_ERROR_IS_FATAL ANY)

  foreach(script postinst postrm)
    set(path "${root}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      string(REGEX REPLACE "#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]"
        "" rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "DEBIAN/${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${path}")
    endif()
  endforeach()

  set(doc "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}")
  execute_process(COMMAND gzip -9nc "${CPACK_ANALYZER_DEB_CHANGELOG}"
    OUTPUT_FILE "${doc}/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
  file(WRITE "${root}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}"
    "${CPACK_PACKAGE_NAME}: initial-upload-closes-no-bugs\n")

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(FILTER files EXCLUDE REGEX "^DEBIAN/")
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    if(NOT IS_SYMLINK "${root}/${f}")
      file(MD5 "${root}/${f}" sum)
      string(APPEND sums "${sum}  ${f}\n")
    endif()
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")
  file(CHMOD "${root}/DEBIAN/md5sums" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  file(REMOVE "${deb}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CPACK_ANALYZER_SOURCE_DATE_EPOCH}
    dpkg-deb --root-owner-group -Zxz --build "${root}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
