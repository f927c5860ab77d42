# Removes what the last `cmake --install` of a build put in place, as listed
# in its install_manifest.txt (MANIFEST), then the analyzer's own folders
# that are left empty (lib/analyzer, share/analyzer, ...); folders shared with
# other programs (bin, share/man/man1, the icon theme) stay.
#   cmake --build build --target uninstall
#   cmake -DMANIFEST=build/install_manifest.txt -P cmake/uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing (no cmake --install of this build)")
endif()
file(STRINGS "${MANIFEST}" files)
set(folders "")
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  # The folders between the file and the nearest one called analyzer, that
  # one included, are the analyzer's own.
  set(own "")
  get_filename_component(folder "${file}" DIRECTORY)
  while(folder MATCHES "/analyzer(/|$)")
    list(APPEND own "${folder}")
    get_filename_component(name "${folder}" NAME)
    if(name STREQUAL "analyzer")
      list(APPEND folders ${own})
      break()
    endif()
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
# Deepest first, so a folder emptied by its subfolders' going goes too.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
# rmdir takes only an empty folder: anything someone else put there keeps it.
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
    if(kept EQUAL 0)
      message(STATUS "Removing ${folder}")
    endif()
  endif()
endforeach()
