# Runs a reference generator and compares what it writes with the committed table, byte for byte:
#   cmake -DPYTHON=python3 -DSCRIPT=gen.py -DEXPECTED=Table.inc -DACTUAL=out.inc -P CheckReference.cmake
# The generator runs in its own folder, as its usage line says.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(script ${SCRIPT} NAME)
get_filename_component(table ${EXPECTED} NAME)
execute_process(COMMAND ${PYTHON} ${script} OUTPUT_FILE ${ACTUAL} RESULT_VARIABLE rc WORKING_DIRECTORY ${dir})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${script} failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL})
  message(FATAL_ERROR "${table} is not what ${script} writes now (${ACTUAL}). If the generator is right, "
                      "regenerate the table in ${dir}: python3 ${script} > ${table}")
endif()
