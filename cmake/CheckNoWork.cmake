# cmake -DBUILD=<a built Ninja tree> -DNINJA=<ninja> -P CheckNoWork.cmake
# A built tree has nothing left to do, and configuring it again gives it nothing to do: a restart of
# the run command, or the test command run twice, builds nothing. Fails with Ninja's reasons (a step
# whose output is never written, a check run at every build, a target that configuring again changes).
function(ninja_work out)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -n -d explain OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(stdout MATCHES "ninja: no work to do")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "${stderr}${stdout}" PARENT_SCOPE)
  endif()
endfunction()

ninja_work(work)
if(work)
  message(FATAL_ERROR "The built tree ${BUILD} still has work to do (build it whole first; after a whole "
                      "build, a step below runs at every build):\n${work}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${BUILD} RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "Configuring ${BUILD} again failed:\n${err}")
endif()
ninja_work(work)
if(work)
  message(FATAL_ERROR "Configuring ${BUILD} again gave its build work to do:\n${work}")
endif()
