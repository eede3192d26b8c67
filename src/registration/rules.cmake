# Registration rules: mode use, destination usage and the print check.
list(APPEND REGISTRATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mdlPrintCheck.cpp ${CMAKE_CURRENT_LIST_DIR}/mdlPrintCheck.h
  ${CMAKE_CURRENT_LIST_DIR}/mdlUsedTrans.cpp ${CMAKE_CURRENT_LIST_DIR}/mdlUsedTrans.h)
