file(REMOVE_RECURSE
  "CMakeFiles/host_tests.dir/TestClasses.cpp.o"
  "CMakeFiles/host_tests.dir/TestClasses.cpp.o.d"
  "CMakeFiles/host_tests.dir/object_test.cpp.o"
  "CMakeFiles/host_tests.dir/object_test.cpp.o.d"
  "CMakeFiles/host_tests.dir/string_test.cpp.o"
  "CMakeFiles/host_tests.dir/string_test.cpp.o.d"
  "CMakeFiles/host_tests.dir/value_test.cpp.o"
  "CMakeFiles/host_tests.dir/value_test.cpp.o.d"
  "host_tests"
  "host_tests.pdb"
  "host_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/host_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
