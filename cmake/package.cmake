# The Debian package: `cmake --build build --target package` (CPack) makes
# build/analyzer_VERSION-REVISION_ARCH.deb of everything `cmake --install`
# puts in place, under /usr, with its dependencies worked out from the
# libraries the programs link (dpkg-shlibdeps); cmake/deb_finish.cmake then
# packs it again as Debian's tools do (see there).
set(maintainer "The analyzer authors <maintainers@analyzer.github.io>")
set(ANALYZER_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING "Maintainer named in the Debian package")
if(ANALYZER_PACKAGE_MAINTAINER MATCHES "@localhost>$")  # the old placeholder, which Debian refuses
  set(ANALYZER_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING "Maintainer named in the Debian package" FORCE)
endif()
set(ANALYZER_PACKAGE_REVISION 1 CACHE STRING "Debian revision of the package")
# The time every file of the package carries, and the changelog's date: the
# release's, unless the build names its own (SOURCE_DATE_EPOCH).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ANALYZER_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(ANALYZER_SOURCE_DATE_EPOCH 1798761600)  # 2027-01-01
endif()
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${ANALYZER_SOURCE_DATE_EPOCH})
string(TIMESTAMP ANALYZER_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME analyzer)
set(CPACK_PACKAGE_VENDOR "The analyzer authors")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ANALYZER_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ANALYZER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ANALYZER_PACKAGE_REVISION})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_finish.cmake)
set(ANALYZER_DEB_VERSION ${PROJECT_VERSION}-${ANALYZER_PACKAGE_REVISION})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in
  ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
# What the finishing script takes from here (CPack passes on CPACK_ names only).
set(CPACK_ANALYZER_DEB_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
set(CPACK_ANALYZER_SOURCE_DATE_EPOCH ${ANALYZER_SOURCE_DATE_EPOCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Impulse and MLS measurements of loudspeakers and rooms: impulse responses,
frequency responses, impedance curves and the Thiele/Small parameters of a
driver, on a simulated bench, a sound card or a measurement module on a
parallel port. Two programs, analyzer87 (32-bit floats) and analyzer (48-bit
software reals), and analyzer-convert for FRD and ZMA curves of other tools.")
include(CPack)
