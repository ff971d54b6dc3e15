
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/plugin/host/KRO_Helpers.cpp" "plugin/CMakeFiles/kro_base.dir/host/KRO_Helpers.cpp.o" "gcc" "plugin/CMakeFiles/kro_base.dir/host/KRO_Helpers.cpp.o.d"
  "/work/main/plugin/host/KRO_Host.cpp" "plugin/CMakeFiles/kro_base.dir/host/KRO_Host.cpp.o" "gcc" "plugin/CMakeFiles/kro_base.dir/host/KRO_Host.cpp.o.d"
  "/work/main/plugin/host/KRO_Object.cpp" "plugin/CMakeFiles/kro_base.dir/host/KRO_Object.cpp.o" "gcc" "plugin/CMakeFiles/kro_base.dir/host/KRO_Object.cpp.o.d"
  "/work/main/plugin/host/KRO_String.cpp" "plugin/CMakeFiles/kro_base.dir/host/KRO_String.cpp.o" "gcc" "plugin/CMakeFiles/kro_base.dir/host/KRO_String.cpp.o.d"
  "/work/main/plugin/host/KRO_Value.cpp" "plugin/CMakeFiles/kro_base.dir/host/KRO_Value.cpp.o" "gcc" "plugin/CMakeFiles/kro_base.dir/host/KRO_Value.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
