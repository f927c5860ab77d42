file(REMOVE_RECURSE
  "CMakeFiles/display48.dir/stub_display.cpp.o"
  "CMakeFiles/display48.dir/stub_display.cpp.o.d"
  "libdisplay48.a"
  "libdisplay48.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/display48.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
