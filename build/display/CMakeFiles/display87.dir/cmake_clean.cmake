file(REMOVE_RECURSE
  "CMakeFiles/display87.dir/stub_display.cpp.o"
  "CMakeFiles/display87.dir/stub_display.cpp.o.d"
  "libdisplay87.a"
  "libdisplay87.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/display87.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
