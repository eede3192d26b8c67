# The consistency check, the tree menu status, the message-use refresh, the use flags and the
# pre-send checks.
list(APPEND REGISTRATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ErrList.cpp ${CMAKE_CURRENT_LIST_DIR}/ErrList.h
  ${CMAKE_CURRENT_LIST_DIR}/DestRules.cpp ${CMAKE_CURRENT_LIST_DIR}/DestRules.h
  ${CMAKE_CURRENT_LIST_DIR}/CheckDB2File.cpp ${CMAKE_CURRENT_LIST_DIR}/CheckDB2File.h
  ${CMAKE_CURRENT_LIST_DIR}/MessageUse.cpp ${CMAKE_CURRENT_LIST_DIR}/MessageUse.h
  ${CMAKE_CURRENT_LIST_DIR}/mdlPatternCheck.cpp ${CMAKE_CURRENT_LIST_DIR}/mdlPatternCheck.h
  ${CMAKE_CURRENT_LIST_DIR}/PreSend.cpp ${CMAKE_CURRENT_LIST_DIR}/PreSend.h
  ${CMAKE_CURRENT_LIST_DIR}/UseFlags.cpp ${CMAKE_CURRENT_LIST_DIR}/UseFlags.h)
