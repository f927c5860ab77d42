file(REMOVE_RECURSE
  "CMakeFiles/analyzer87.dir/shell/main.cpp.o"
  "CMakeFiles/analyzer87.dir/shell/main.cpp.o.d"
  "analyzer87"
  "analyzer87.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/analyzer87.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
