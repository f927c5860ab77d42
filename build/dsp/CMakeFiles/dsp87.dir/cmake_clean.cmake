file(REMOVE_RECURSE
  "CMakeFiles/dsp87.dir/real48.cpp.o"
  "CMakeFiles/dsp87.dir/real48.cpp.o.d"
  "libdsp87.a"
  "libdsp87.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/dsp87.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
