file(REMOVE_RECURSE
  "../libplexa.pdb"
  "../libplexa.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/plexa.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
