
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/dsp/real48_test.cpp" "tests/CMakeFiles/unit_tests48.dir/dsp/real48_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests48.dir/dsp/real48_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/dsp/CMakeFiles/dsp48.dir/DependInfo.cmake"
  "/work/main/build/display/CMakeFiles/display48.dir/DependInfo.cmake"
  "/work/main/build/shell/CMakeFiles/shell48.dir/DependInfo.cmake"
  "/work/main/build/simulator/CMakeFiles/simulator.dir/DependInfo.cmake"
  "/work/main/build/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
