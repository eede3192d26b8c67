# Run at build time after a QtTest program is linked: lists its test functions and writes one CTest
# test per function, so that each function runs in a process of its own (in parallel with the others,
# each with its own time-out) and a failure names its function.
# Inputs: EXE, NAME, OUT, LABEL, TIMEOUT, ENV (a list, "|"-separated).
string(REPLACE "|" ";" env "${ENV}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${EXE} -functions
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME} -functions failed (${rc}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(body "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(fn "${CMAKE_MATCH_1}")
    string(APPEND body "add_test([=[${NAME}::${fn}]=] [=[${EXE}]=] [=[${fn}]=])\n")
    string(APPEND body "set_tests_properties([=[${NAME}::${fn}]=] PROPERTIES LABELS [=[${LABEL}]=] TIMEOUT ${TIMEOUT} ENVIRONMENT [=[${ENV}]=])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${NAME} lists no test functions")
endif()
# The environment was written "|"-separated so that it stays one argument; CTest wants a list.
string(REPLACE "|" ";" body "${body}")
file(WRITE "${OUT}.tmp" "${body}")
file(RENAME "${OUT}.tmp" "${OUT}")
