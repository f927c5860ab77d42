# Install time: the desktop entry and the man pages, with the folders of this
# installation (CMAKE_INSTALL_PREFIX as cmake --install or CPack sets it).
# ANALYZER_DIRS pairs each name with its folder, relative to the prefix
# unless absolute.
while(ANALYZER_DIRS)
  list(POP_FRONT ANALYZER_DIRS name dir)
  if(IS_ABSOLUTE "${dir}")
    set(${name} "${dir}")
  else()
    set(${name} "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
endwhile()
# Installs may run side by side (the tests install into several prefixes while
# the package is made): each stages in a folder of its own destination.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(ANALYZER_STAGE "${ANALYZER_STAGE}/${destination}")
file(MAKE_DIRECTORY "${ANALYZER_STAGE}")

set(ANALYZER_START "${LIBEXECDIR}/analyzer-start")
if(ANALYZER_START MATCHES " ")
  set(ANALYZER_START "\"${ANALYZER_START}\"")
endif()
configure_file("${ANALYZER_TEMPLATES}/analyzer.desktop.in"
  "${ANALYZER_STAGE}/${ANALYZER_APP_ID}.desktop" @ONLY)
file(INSTALL DESTINATION "${APPLICATIONS}" TYPE FILE
  FILES "${ANALYZER_STAGE}/${ANALYZER_APP_ID}.desktop")

# Man pages compressed as Debian keeps them (gzip -9n: the best compression,
# and no name or time in the header, so the same page is the same bytes);
# analyzer87(1) is analyzer(1).
foreach(page analyzer analyzer-convert)
  configure_file("${ANALYZER_TEMPLATES}/${page}.1.in" "${ANALYZER_STAGE}/${page}.1" @ONLY)
  execute_process(COMMAND gzip -9nc "${ANALYZER_STAGE}/${page}.1"
    OUTPUT_FILE "${ANALYZER_STAGE}/${page}.1.gz" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(CREATE_LINK analyzer.1.gz "${ANALYZER_STAGE}/analyzer87.1.gz" SYMBOLIC)
file(INSTALL DESTINATION "${MAN1}" TYPE FILE FILES "${ANALYZER_STAGE}/analyzer.1.gz"
  "${ANALYZER_STAGE}/analyzer-convert.1.gz" "${ANALYZER_STAGE}/analyzer87.1.gz")
