# Run at build time after a GoogleTest program is linked: lists its tests and writes one CTest test
# per test, so that a long program is many short CTest tests (each in a process of its own, in
# parallel with the others, with its own time-out) and a failure names its test.
# Inputs: EXE, NAME, OUT, LABEL, TIMEOUT, ENV (a list, "|"-separated).
string(REPLACE "|" ";" env "${ENV}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${EXE} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME} --gtest_list_tests failed (${rc}): ${errors}")
endif()
# Lines: "Suite." then "  Test" for each of its tests; parameterised ones end in "  # GetParam() = ...".
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(body "")
set(count 0)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t]*#.*$" "" line "${line}")
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)$" AND NOT suite STREQUAL "")
    set(test "${suite}.${CMAKE_MATCH_1}")
    string(APPEND body "add_test([=[${NAME}::${test}]=] [=[${EXE}]=] [=[--gtest_filter=${test}]=])\n")
    string(APPEND body "set_tests_properties([=[${NAME}::${test}]=] PROPERTIES LABELS [=[${LABEL}]=] TIMEOUT ${TIMEOUT} ENVIRONMENT [=[${ENV}]=])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${NAME} lists no tests")
endif()
# The environment was written "|"-separated so that it stays one argument; CTest wants a list.
string(REPLACE "|" ";" body "${body}")
file(WRITE "${OUT}.tmp" "${body}")
file(RENAME "${OUT}.tmp" "${OUT}")
