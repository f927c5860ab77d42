file(REMOVE_RECURSE
  "CMakeFiles/shell48.dir/stub_shell.cpp.o"
  "CMakeFiles/shell48.dir/stub_shell.cpp.o.d"
  "libshell48.a"
  "libshell48.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/shell48.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
