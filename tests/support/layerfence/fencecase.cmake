# One case of the layer fence on the fixture beside this file: configure it
# with FENCE_CASE, build it, and check what the compiler read
# (tests/support/layerdeps.py). Prints what each step says; the test reads it.
#   cmake -DTALVO_ROOT=<repository> -DBINARY=<folder> -DGENERATOR=Ninja
#         -DMAKE_PROGRAM=<ninja> -DPYTHON=<python3> -DFENCE_CASE=<case> -P fencecase.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BINARY} -G ${GENERATOR}
          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DTALVO_ROOT=${TALVO_ROOT} -DFENCE_CASE=${FENCE_CASE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc)
  message("layer fence: the configuration stopped")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "the fixture does not build:\n${out}")
endif()
message("layer fence: the fixture built")
execute_process(COMMAND ${PYTHON} ${TALVO_ROOT}/tests/support/layerdeps.py ${BINARY} ${MAKE_PROGRAM}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
