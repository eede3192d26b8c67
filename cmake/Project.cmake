# Warnings as errors for our own code only.
# The fuzz tree is built with clang, whose warnings differ: there they are shown, not fatal.
function(rud_warnings target)
  if(RUD_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
  endif()
endfunction()

# rud_library(NAME SOURCES ... LIBS ...): a static library of src/, named after its area (its folder
# below src/, "_" for "/": editors_flow, devices_remote): <area> for the widget-free code, <area>_ui
# for the screens (rud_check_widget_rule). A folder holds one or both; a ui/ folder holds the _ui
# library of the area above it (registration/ui, print/ui). docs/architecture.md names the rest.
function(rud_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  rud_warnings(${name})
endfunction()

# add_project_test(NAME SOURCES ... LIBS ... LABEL label [GUI] [QTEST])
# GUI tests run offscreen; every test gets its own label so `ctest -L link` runs one area.
function(add_project_test name)
  cmake_parse_arguments(ARG "GUI;QTEST" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  rud_warnings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  # Tests carry the real TCP client, the zip code and the printers themselves rather than loading the
  # programs' modules.
  if(ARG_QTEST)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} RUDNet_linked RUDZip_linked RUDPrint_linked testsupport Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} RUDNet_linked RUDZip_linked RUDPrint_linked testsupport GTest::gtest GTest::gtest_main)
  endif()
  set(env "RUD_TEMPLATE_DIR=${RUD_APP_DIR}" "ASAN_OPTIONS=detect_leaks=0" "QT_QPA_PLATFORM=offscreen")
  # One CTest test per test function (QtTest) or test (GoogleTest), listed by the program itself
  # once it is built, so that no CTest test runs for long: `ctest -R <program>` still runs them all.
  if(ARG_QTEST)
    set(kind QTEST)
  else()
    set(kind GTEST)
  endif()
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake")
  string(REPLACE ";" "|" env_arg "${env}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DEXE=$<TARGET_FILE:${name}> -DNAME=${name} -DOUT=${listed} -DLABEL=${ARG_LABEL}
            -DTIMEOUT=600 "-DENV=${env_arg}" -P ${CMAKE_SOURCE_DIR}/cmake/TestCases.cmake
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [=[${listed}]=])\n  include([=[${listed}]=])\nelse()\n  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Shared precompiled Qt headers (GCC and clang): two carrier targets compile them once and every unit
# that links Qt reuses one of them. A target reuses the widgets set only when it links Qt Widgets,
# because a precompiled header is refused where a macro it was made with (QT_WIDGETS_LIB) is missing.
option(RUD_PCH "Precompile the common Qt headers once for the whole tree" ON)

function(rud_links_qt target module out)
  set(seen "")
  set(todo ${target})
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    if(t STREQUAL "Qt6::${module}")
      set(found TRUE)
      break()
    endif()
    get_target_property(type ${t} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(l IN LISTS libs)
      # Generator expressions and plain library names are not CMake targets here.
      if(NOT l MATCHES "^\\$<" AND TARGET ${l})
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(rud_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    rud_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Only screen libraries link Qt Widgets: a library of the tree whose name does not end in "_ui" and
# that links Widgets, itself or through another library, stops the configuration. The printer module
# (RUDPrint, and RUDPrint_linked that tests link in its place) is the one other library allowed:
# Qt Print Support, which it exists to carry, stands on Widgets. Called once, after every target is
# defined; writes every target, its type and whether it may use widgets to rud_targets.txt for the
# include check (tools/check_layers.py).
set(RUD_WIDGET_MODULES RUDPrint RUDPrint_linked)
function(rud_check_widget_rule)
  rud_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(offenders "")
  set(listing "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    set(use "nowidgets")
    if(t MATCHES "_ui$" OR t IN_LIST RUD_WIDGET_MODULES)
      set(use "widgets")
    endif()
    string(APPEND listing "${t} ${type} ${use}\n")
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT|INTERFACE)_LIBRARY$" OR use STREQUAL "widgets")
      continue()
    endif()
    rud_links_qt(${t} Widgets widgets)
    if(widgets)
      list(APPEND offenders ${t})
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/rud_targets.txt "${listing}")
  if(offenders)
    list(JOIN offenders ", " names)
    message(FATAL_ERROR "Only libraries named <area>_ui may link Qt6::Widgets, but these do: ${names}. "
                        "Move their widget code into the area's _ui library, or the library's use of widgets out.")
  endif()
endfunction()

# Called once, after every target is defined.
function(rud_apply_pch)
  if(NOT RUD_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  add_library(rud_pch_core OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
  target_link_libraries(rud_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(rud_pch_core PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/qt_core.h)
  add_library(rud_pch_widgets OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
  target_link_libraries(rud_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(rud_pch_widgets PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/qt_widgets.h)
  foreach(carrier rud_pch_core rud_pch_widgets)
    rud_warnings(${carrier})
    set_target_properties(${carrier} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endforeach()

  rud_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR t MATCHES "^rud_pch_")
      continue()
    endif()
    rud_links_qt(${t} Widgets widgets)
    if(widgets)
      target_precompile_headers(${t} REUSE_FROM rud_pch_widgets)
      continue()
    endif()
    rud_links_qt(${t} Core core)
    if(core)
      target_precompile_headers(${t} REUSE_FROM rud_pch_core)
    endif()
  endforeach()
endfunction()

# Moc, uic and rcc only for the targets that have something for them: elsewhere the step is a
# scan and an empty compile for nothing, and it holds the target's compiles back until every
# library it links is built. Called once, after every target is defined.
function(rud_trim_autogen)
  rud_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(moc OFF)
    set(uic OFF)
    set(rcc OFF)
    foreach(src IN LISTS sources)
      if(src MATCHES "^\\$<")
        set(moc ON) # a generator expression: look no further
        break()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
      if(path MATCHES "\\.ui$")
        set(uic ON)
        continue()
      elseif(path MATCHES "\\.qrc$")
        set(rcc ON)
        continue()
      endif()
      # Moc also reads the header beside a source (foo.h, foo_p.h for foo.cpp).
      set(files ${path})
      if(path MATCHES "^(.*)\\.(cpp|cc|cxx)$")
        list(APPEND files ${CMAKE_MATCH_1}.h ${CMAKE_MATCH_1}_p.h ${CMAKE_MATCH_1}.hpp)
      endif()
      foreach(f IN LISTS files)
        if(NOT EXISTS ${f})
          if(f STREQUAL path)
            set(moc ON) # made by the build, not there yet: keep moc, as before
          endif()
          continue()
        endif()
        file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include *[\"<](moc_[^\">]*|[^\">]*\\.moc)[\">]|#include *[\"<]ui_")
        if(hits MATCHES "Q_|moc")
          set(moc ON)
        endif()
        if(hits MATCHES "#include *[\"<]ui_")
          set(uic ON)
        endif()
      endforeach()
    endforeach()
    set_target_properties(${t} PROPERTIES AUTOMOC ${moc} AUTOUIC ${uic} AUTORCC ${rcc})
  endforeach()
endfunction()

# Unity builds (-DCMAKE_UNITY_BUILD=ON; not used by tools/test.sh yet): the sources of a library
# compiled a batch at a time, so that the headers and templates they share are compiled once a
# batch. A target of one source keeps its source as it is; the sources listed here define names of
# their own that another source of their library defines too, and stay apart. Not safe yet: a name
# of a source's anonymous namespace can be hidden, without an error, by one of the same name that
# an earlier source of the batch put in a nearer namespace (registration/check/UseFlags.cpp's kNone,
# 255, by DestRules.cpp's registration::check kNone, -1). Every such name must be unique in its
# library before tools/test.sh turns this on.
set(RUD_UNITY_APART
  src/collector/AutoSchedule.cpp
  src/devices/frmChangeMode.cpp
  src/devices/frmConnectIVR.cpp
  src/devices/frmIVRList.cpp
  src/editors/setting/SettingPrint.cpp
  src/editors/setting/frmSettingLineTab.cpp
  src/registration/check/CheckDB2File.cpp
  src/registration/check/mdlPatternCheck.cpp
  src/shell/frmEditMenu.cpp
  src/tally/frmSyukeiSave_Auto.cpp
  src/tally/frmSyukeiSave_Card.cpp)

function(rud_apply_unity)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  rud_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(count 0)
    foreach(src IN LISTS sources)
      if(src MATCHES "\\.(cpp|cc|cxx)$")
        math(EXPR count "${count} + 1")
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
        if(rel IN_LIST RUD_UNITY_APART)
          set_source_files_properties(${path} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endforeach()
    if(count LESS 2)
      set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A type of a source's anonymous namespace used by a class of the same source is no fault
      # there; GCC only warns because the source is no longer the file compiled.
      target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()
