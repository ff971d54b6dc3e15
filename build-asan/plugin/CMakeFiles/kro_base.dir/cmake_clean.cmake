file(REMOVE_RECURSE
  "CMakeFiles/kro_base.dir/host/KRO_Helpers.cpp.o"
  "CMakeFiles/kro_base.dir/host/KRO_Helpers.cpp.o.d"
  "CMakeFiles/kro_base.dir/host/KRO_Host.cpp.o"
  "CMakeFiles/kro_base.dir/host/KRO_Host.cpp.o.d"
  "CMakeFiles/kro_base.dir/host/KRO_Object.cpp.o"
  "CMakeFiles/kro_base.dir/host/KRO_Object.cpp.o.d"
  "CMakeFiles/kro_base.dir/host/KRO_String.cpp.o"
  "CMakeFiles/kro_base.dir/host/KRO_String.cpp.o.d"
  "CMakeFiles/kro_base.dir/host/KRO_Value.cpp.o"
  "CMakeFiles/kro_base.dir/host/KRO_Value.cpp.o.d"
  "libkro_base.a"
  "libkro_base.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/kro_base.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
