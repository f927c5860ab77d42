# Every subsystem folder is one static library. Folders whose code depends on
# the number type are built twice: NAME87 (32-bit floats) and NAME48 (48-bit
# software reals); the rest once, as NAME.
set(ANALYZER_TYPED_LIBS "" CACHE INTERNAL "")
set(ANALYZER_PLAIN_LIBS "" CACHE INTERNAL "")

function(analyzer_typed_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  foreach(v 87 48)
    set(links "")
    foreach(l ${A_LINK})
      if(l IN_LIST ANALYZER_TYPED_LIBS)
        list(APPEND links ${l}${v})
      else()
        list(APPEND links ${l})
      endif()
    endforeach()
    if(A_SOURCES)
      add_library(${name}${v} STATIC ${A_SOURCES})
      set(scope PUBLIC)
    else()
      add_library(${name}${v} INTERFACE)
      set(scope INTERFACE)
    endif()
    target_include_directories(${name}${v} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    if(v STREQUAL 48)
      target_compile_definitions(${name}${v} ${scope} ANALYZER_REAL48=1)
    endif()
    target_link_libraries(${name}${v} ${scope} ${links})
  endforeach()
  set(ANALYZER_TYPED_LIBS ${ANALYZER_TYPED_LIBS} ${name} CACHE INTERNAL "")
endfunction()

function(analyzer_plain_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_LINK})
  set(ANALYZER_PLAIN_LIBS ${ANALYZER_PLAIN_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# Sources of a folder: every .cpp in it (and in its private/ folder).
macro(analyzer_folder_sources var)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/private/*.cpp)
  list(FILTER ${var} EXCLUDE REGEX "/main\\.cpp$")
endmacro()

# Every library, for one number type: what the tests and benchmarks link.
# Each library declares what it links itself, so the folders link in their
# order, lowest last, and nothing is searched twice.
function(analyzer_all_target)
  foreach(v 87 48)
    set(libs "")
    foreach(l ${ANALYZER_TYPED_LIBS})
      list(APPEND libs ${l}${v})
    endforeach()
    add_library(analyzer_all${v} INTERFACE)
    target_link_libraries(analyzer_all${v} INTERFACE ${libs} ${ANALYZER_PLAIN_LIBS})
  endforeach()
endfunction()

# Host modules: shared objects the programs load only when a run needs them
# (the window, the sound card), so that a headless run maps none of their
# libraries. Each is built beside the programs, where a program in the build
# tree finds it, and installed in lib/analyzer, where an installed one does.
# A module takes what it needs of the host from the program, which exports the
# names listed in host/module_exports.list.
set(ANALYZER_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/analyzer)

# Code that goes into a module: position-independent, and nothing visible
# beyond the module's entry.
function(analyzer_module_objects target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
endfunction()

function(analyzer_host_module name)
  cmake_parse_arguments(A "" "" "SOURCES;OBJECTS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  analyzer_module_objects(${name})
  target_link_libraries(${name} PRIVATE ${A_OBJECTS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  install(TARGETS ${name} LIBRARY DESTINATION ${ANALYZER_MODULE_INSTALL_DIR})
  set_property(GLOBAL APPEND PROPERTY ANALYZER_HOST_MODULES ${name})
endfunction()

# A program: the host's main, the exports its modules take, and the modules
# built with it. The libraries whose names it exports go in whole, so that a
# name only a module uses is there too.
function(analyzer_program target)
  set(exports ${PROJECT_SOURCE_DIR}/host/module_exports.list)
  target_link_libraries(${target} PRIVATE host)
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${exports}"
    "LINKER:--whole-archive,$<TARGET_FILE:platform>,$<TARGET_FILE:simulator>,--no-whole-archive")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
  get_property(modules GLOBAL PROPERTY ANALYZER_HOST_MODULES)
  add_dependencies(${target} ${modules})
endfunction()
