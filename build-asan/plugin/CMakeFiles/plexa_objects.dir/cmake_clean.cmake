file(REMOVE_RECURSE
  "CMakeFiles/plexa_objects.dir/host/Object__operator.cpp.o"
  "CMakeFiles/plexa_objects.dir/host/Object__operator.cpp.o.d"
  "CMakeFiles/plexa_objects.dir/host/Registry.cpp.o"
  "CMakeFiles/plexa_objects.dir/host/Registry.cpp.o.d"
  "CMakeFiles/plexa_objects.dir/plexa.cpp.o"
  "CMakeFiles/plexa_objects.dir/plexa.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/plexa_objects.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
