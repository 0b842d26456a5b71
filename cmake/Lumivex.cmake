# Shared build conventions for every project target.

# Our own code is compiled with every common warning. Whether they are errors is the build's choice,
# not the code's: the presets the project checks itself with set CMAKE_COMPILE_WARNING_AS_ERROR, while
# the build a user or a packager makes (make run, make install, make package) goes on past a warning
# that a newer compiler or other flags may raise.
function(lumivex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# Most of a cold build is Qt, GoogleTest and the standard library parsed again in every file: they
# are parsed once per kind of target (a shared precompiled header) and each target compiles its files
# in small batches (unity build). A batch stays small so an edit rebuilds a few files, not a whole library.
#   lumivex_fast_build(<target> LIBRARY|TESTS)
set(LUMIVEX_UNITY_BATCH 8 CACHE STRING "Files per unity batch of a library (0 or 1 turns unity builds off)")
set(LUMIVEX_TEST_UNITY_BATCH 16 CACHE STRING "Files per unity batch of a test program (0 or 1 turns them off)")

# How far up Qt's GUI modules a target compiles, through everything it links: core, gui or widgets.
# The precompiled headers depend on it (Qt's QT_GUI_LIB and QT_WIDGETS_LIB say which modules are there).
function(_lumivex_qt_level target out)
  set(level core)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL "Qt6::Widgets")
      set(level widgets)
      break()
    elseif(item STREQUAL "Qt6::Gui")
      set(level gui)
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# One precompiled header per kind of target, built once and reused by every target of that kind:
# the flags it is built with (Qt modules, position-independent code, test framework) must match
# its users', or GCC refuses it (-Winvalid-pch).
function(_lumivex_pch_provider kind level pic out)
  set(name lumivex_pch_${kind}_${level}_${pic})
  if(NOT TARGET ${name})
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled/Empty.cpp)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ${pic} AUTOMOC OFF AUTORCC OFF)
    if(level STREQUAL "widgets")
      target_link_libraries(${name} PRIVATE Qt6::Widgets)
    elseif(level STREQUAL "gui")
      target_link_libraries(${name} PRIVATE Qt6::Gui)
    else()
      target_link_libraries(${name} PRIVATE Qt6::Core)
    endif()
    if(kind STREQUAL "tests")
      target_compile_options(${name} PRIVATE -O0)
      target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled/Tests.h)
    else()
      target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled/Library.h)
    endif()
    lumivex_warnings(${name})
    target_compile_options(${name} PRIVATE -pthread)
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(lumivex_fast_build target kind)
  _lumivex_qt_level(${target} level)
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  get_target_property(type ${target} TYPE)
  if(pic OR type STREQUAL "SHARED_LIBRARY")
    set(pic ON)
  else()
    set(pic OFF)
  endif()
  string(TOLOWER ${kind} kind)
  # Test code runs briefly and little of it is hot; unoptimised it compiles in about half the time,
  # while the code under test keeps the build's optimisation.
  if(kind STREQUAL "tests")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    _lumivex_pch_provider(${kind} ${level} ${pic} provider)
    target_precompile_headers(${target} REUSE_FROM ${provider})
    # Some libraries bring -pthread or -D_REENTRANT, which the standard headers look at: everyone
    # compiles with it so that the one header fits all.
    target_compile_options(${target} PRIVATE -pthread)
  elseif(kind STREQUAL "tests")
    # Clang refuses a precompiled header built with any other macro set: one per target.
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled/Tests.h)
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled/Library.h)
  endif()
  # Loading the precompiled header alone costs more than a second: the file automoc fills with the
  # moc output of headers stays without it when no header of the target needs moc (it is then empty).
  get_target_property(sources ${target} SOURCES)
  set(moc_headers FALSE)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
    if(EXISTS ${header})
      file(STRINGS ${header} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(found)
        set(moc_headers TRUE)
        break()
      endif()
    endif()
  endforeach()
  if(NOT moc_headers)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(kind STREQUAL "tests")
    set(batch ${LUMIVEX_TEST_UNITY_BATCH})
  else()
    set(batch ${LUMIVEX_UNITY_BATCH})
  endif()
  if(batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC takes a .cpp included into a batch for a header and warns about its file-local types
    # (clang knows no such warning, and refuses to be told of it).
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# A library built from every .cpp directly in the calling folder (tests/ excluded).
#   lumivex_library(<name> [SHARED] [SOURCES_DIR <dir>] LIBS <libs...>)
function(lumivex_library name)
  cmake_parse_arguments(ARG "SHARED" "SOURCES_DIR" "LIBS" ${ARGN})
  if(NOT ARG_SOURCES_DIR)
    set(ARG_SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp ${ARG_SOURCES_DIR}/*.h ${ARG_SOURCES_DIR}/*.qrc)
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  lumivex_warnings(${name})
  lumivex_fast_build(${name} LIBRARY)
endfunction()

# One test executable from every .cpp in <folder>/tests, discovered by CTest.
#   lumivex_tests(<name> [GUI] LIBS <libs...> [THREADS <suites...>] [CASE_TIMEOUT <s>])
# GUI tests get a QApplication on the offscreen platform; the others a QCoreApplication.
# The test suites named after THREADS start threads: their tests carry the label "threads", which
# `make tsan` runs.
function(lumivex_tests name)
  cmake_parse_arguments(ARG "GUI" "DIR;CASE_TIMEOUT" "LIBS;THREADS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  if(ARG_GUI)
    set(main lumivex_testmain_gui)
  else()
    set(main lumivex_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${main} lumivex_platform_testing GTest::gtest GTest::gmock)
  lumivex_warnings(${name})
  lumivex_fast_build(${name} TESTS)
  lumivex_test_suites(${name} THREADS ${ARG_THREADS} CASE_TIMEOUT ${ARG_CASE_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;QTWEBENGINE_DISABLE_SANDBOX=1")
endfunction()

# Each gtest suite of a test program is one CTest test, its cases run in one process in order:
# starting a test process costs a second or two under the sanitizers, so one process per case spent
# most of the suite's time starting processes. The test main gives every case a home of its own;
# a failing suite's output names the case. The cases are listed when CTest runs, after the build.
#   lumivex_test_suites(<target> [FILTER <gtest filter>] [CASE_TIMEOUT <s>] [ENVIRONMENT <vars...>]
#                       [LABELS <labels...>] [THREADS <suites...>])
# The suites named after THREADS start threads: they carry the label "threads" too.
function(lumivex_test_suites target)
  cmake_parse_arguments(ARG "" "FILTER;CASE_TIMEOUT" "ENVIRONMENT;LABELS;THREADS" ${ARGN})
  if(NOT ARG_CASE_TIMEOUT)
    set(ARG_CASE_TIMEOUT 120)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(SETTINGS_FILE \"\${CMAKE_CURRENT_LIST_FILE}\")
set(TARGET [==[${target}]==])
set(EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(LIST_FILE [==[${list_file}]==])
set(FILTER [==[${ARG_FILTER}]==])
set(THREADS [==[${ARG_THREADS}]==])
set(ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
set(LABELS [==[${ARG_LABELS}]==])
set(CASE_TIMEOUT ${ARG_CASE_TIMEOUT})
include([==[${PROJECT_SOURCE_DIR}/cmake/LumivexTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
