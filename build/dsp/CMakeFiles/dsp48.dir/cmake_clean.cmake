file(REMOVE_RECURSE
  "CMakeFiles/dsp48.dir/real48.cpp.o"
  "CMakeFiles/dsp48.dir/real48.cpp.o.d"
  "libdsp48.a"
  "libdsp48.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/dsp48.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
