file(REMOVE_RECURSE
  "CMakeFiles/platform.dir/stub_host_main.cpp.o"
  "CMakeFiles/platform.dir/stub_host_main.cpp.o.d"
  "libplatform.a"
  "libplatform.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
