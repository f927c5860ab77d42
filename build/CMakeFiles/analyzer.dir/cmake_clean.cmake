file(REMOVE_RECURSE
  "CMakeFiles/analyzer.dir/shell/main.cpp.o"
  "CMakeFiles/analyzer.dir/shell/main.cpp.o.d"
  "analyzer"
  "analyzer.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/analyzer.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
