# Builds the probe pairs: every include of a folder below must build, and every
# include of a folder above must fail for want of its header. Each side is one
# build that keeps going past errors, so the probes compile side by side.
if(GENERATOR MATCHES "Ninja")
  set(keep_going -k 0)
else()
  set(keep_going -k)
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probes_below -j 4
                RESULT_VARIABLE below_status OUTPUT_VARIABLE below_out ERROR_VARIABLE below_out)
if(NOT below_status EQUAL 0)
  message(FATAL_ERROR "an include of a folder below does not build:\n${below_out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probes_above -j 4 -- ${keep_going}
                RESULT_VARIABLE above_status OUTPUT_VARIABLE above_out ERROR_VARIABLE above_out)
set(failures 0)
foreach(probe ${PROBES})
  string(REPLACE "|" ";" fields ${probe})
  list(GET fields 0 id)
  list(GET fields 1 header)
  # GCC and Clang word a missing header differently.
  string(FIND "${above_out}" "probe_${id}_above.cpp:1:10: fatal error: ${header}: No such file" gcc_missing)
  string(FIND "${above_out}" "probe_${id}_above.cpp:1:10: fatal error: '${header}' file not found" clang_missing)
  if(gcc_missing EQUAL -1 AND clang_missing EQUAL -1)
    message(SEND_ERROR "${id}: ${header} is visible from below")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${id}: ${header} not visible, as it must be")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering probe(s) failed (status ${above_status}):\n${above_out}")
endif()
