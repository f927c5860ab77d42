file(REMOVE_RECURSE
  "CMakeFiles/shell87.dir/stub_shell.cpp.o"
  "CMakeFiles/shell87.dir/stub_shell.cpp.o.d"
  "libshell87.a"
  "libshell87.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/shell87.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
