# Registration image conversion: TourokuClass, its field encodings, its database access and the
# plain-words cause of a refused image.
list(APPEND REGISTRATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ImageCodec.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageCodec.h
  ${CMAKE_CURRENT_LIST_DIR}/ImageDb.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageDb.h
  ${CMAKE_CURRENT_LIST_DIR}/ImageRules.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageRules.h
  ${CMAKE_CURRENT_LIST_DIR}/ReceivedImage.cpp ${CMAKE_CURRENT_LIST_DIR}/ReceivedImage.h
  ${CMAKE_CURRENT_LIST_DIR}/RefusalText.cpp ${CMAKE_CURRENT_LIST_DIR}/RefusalText.h
  ${CMAKE_CURRENT_LIST_DIR}/RegistReaders.cpp ${CMAKE_CURRENT_LIST_DIR}/RegistReaders.h
  ${CMAKE_CURRENT_LIST_DIR}/TourokuClass.cpp ${CMAKE_CURRENT_LIST_DIR}/TourokuClass.h
  ${CMAKE_CURRENT_LIST_DIR}/TourokuSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TourokuTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TourokuMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TourokuCalendar.cpp)
