file(REMOVE_RECURSE
  "CMakeFiles/unit_tests87.dir/dsp/real48_test.cpp.o"
  "CMakeFiles/unit_tests87.dir/dsp/real48_test.cpp.o.d"
  "unit_tests87"
  "unit_tests87.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/unit_tests87.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
