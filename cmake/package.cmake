# The Debian package: `cmake --build build --target package` (CPack) makes
# build/analyzer_VERSION_ARCH.deb of everything `cmake --install` puts in
# place, under /usr, with its dependencies worked out from the libraries the
# programs link (dpkg-shlibdeps).
set(ANALYZER_PACKAGE_MAINTAINER "The analyzer authors <analyzer@localhost>"
  CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME analyzer)
set(CPACK_PACKAGE_VENDOR "The analyzer authors")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ANALYZER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Impulse and MLS measurements of loudspeakers and rooms: impulse responses,
frequency responses, impedance curves and the Thiele/Small parameters of a
driver, on a simulated bench, a sound card or a measurement module on a
parallel port. Two programs, analyzer87 (32-bit floats) and analyzer (48-bit
software reals), and analyzer-convert for FRD and ZMA curves of other tools.")
include(CPack)
