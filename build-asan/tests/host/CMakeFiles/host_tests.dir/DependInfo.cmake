
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/host/TestClasses.cpp" "tests/host/CMakeFiles/host_tests.dir/TestClasses.cpp.o" "gcc" "tests/host/CMakeFiles/host_tests.dir/TestClasses.cpp.o.d"
  "/work/main/tests/host/object_test.cpp" "tests/host/CMakeFiles/host_tests.dir/object_test.cpp.o" "gcc" "tests/host/CMakeFiles/host_tests.dir/object_test.cpp.o.d"
  "/work/main/tests/host/string_test.cpp" "tests/host/CMakeFiles/host_tests.dir/string_test.cpp.o" "gcc" "tests/host/CMakeFiles/host_tests.dir/string_test.cpp.o.d"
  "/work/main/tests/host/value_test.cpp" "tests/host/CMakeFiles/host_tests.dir/value_test.cpp.o" "gcc" "tests/host/CMakeFiles/host_tests.dir/value_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build-asan/plugin/CMakeFiles/plexa_static.dir/DependInfo.cmake"
  "/work/main/build-asan/plugin/CMakeFiles/kro_base.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
