# Shared build conventions for every project target.

# Warnings are errors on our own code only.
function(lumivex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endfunction()

# Most of a cold build is Qt, GoogleTest and the standard library parsed again in every file: each
# target parses them once (a precompiled header) and compiles its files in small batches (unity
# build). A batch stays small so an edit rebuilds a few files, not a whole library.
#   lumivex_fast_build(<target> LIBRARY|TESTS)
set(LUMIVEX_UNITY_BATCH 8 CACHE STRING "Files per unity batch (0 or 1 turns unity builds off)")
function(lumivex_fast_build target kind)
  if(kind STREQUAL "TESTS")
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled/Tests.h)
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled/Library.h)
  endif()
  if(LUMIVEX_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMIVEX_UNITY_BATCH})
    # GCC takes a .cpp included into a batch for a header and warns about its file-local types.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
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
#   lumivex_tests(<name> [GUI] LIBS <libs...>)
# GUI tests get a QApplication on the offscreen platform; the others a QCoreApplication.
function(lumivex_tests name)
  cmake_parse_arguments(ARG "GUI" "DIR" "LIBS" ${ARGN})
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;QTWEBENGINE_DISABLE_SANDBOX=1" TIMEOUT 120)
endfunction()
