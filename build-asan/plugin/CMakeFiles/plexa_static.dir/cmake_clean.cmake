file(REMOVE_RECURSE
  "libplexa_static.a"
  "libplexa_static.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/plexa_static.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
