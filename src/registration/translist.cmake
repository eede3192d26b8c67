# Transfer destination list: the list itself, its usage clean-up and the fixed destinations.
list(APPEND REGISTRATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TransListClass.cpp ${CMAKE_CURRENT_LIST_DIR}/TransListClass.h
  ${CMAKE_CURRENT_LIST_DIR}/TransUsage.cpp ${CMAKE_CURRENT_LIST_DIR}/TransUsage.h
  ${CMAKE_CURRENT_LIST_DIR}/StandbyDest.cpp ${CMAKE_CURRENT_LIST_DIR}/StandbyDest.h)
