# Run by CTest before the tests (see lumivex_test_suites in Lumivex.cmake): lists the cases of a test
# program and adds one test per gtest suite, run in one process with the suite's cases in order.
# Expects: EXECUTABLE, WORKING_DIR, LIST_FILE, FILTER, THREADS (suites labelled "threads"),
# ENVIRONMENT, LABELS, CASE_TIMEOUT, TARGET, SETTINGS_FILE (the file that set these).
if(NOT EXISTS "${EXECUTABLE}")
  add_test(${TARGET}_NOT_BUILT ${TARGET}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${LIST_FILE}" OR NOT "${LIST_FILE}" IS_NEWER_THAN "${EXECUTABLE}"
   OR NOT "${LIST_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
   OR NOT "${LIST_FILE}" IS_NEWER_THAN "${SETTINGS_FILE}")
  set(filter_arg)
  if(FILTER)
    set(filter_arg "--gtest_filter=${FILTER}")
  endif()
  execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests ${filter_arg}
    WORKING_DIRECTORY "${WORKING_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${EXECUTABLE} (${result}):\n${listing}\n${errors}")
  endif()

  # Suites in the order the program has them, with their cases.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        set(suite)
      else()
        list(APPEND suites "${suite}")
        set(cases_${suite})
      endif()
    elseif(suite AND line MATCHES "^  ([^ #]+)")
      set(case "${CMAKE_MATCH_1}")
      if(NOT case MATCHES "^DISABLED_")
        list(APPEND cases_${suite} "${case}")
      endif()
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    if(count EQUAL 0)
      continue()
    endif()
    if(FILTER)
      # Only the cases the filter picked, named one by one.
      list(TRANSFORM cases_${suite} PREPEND "${suite}." OUTPUT_VARIABLE picked)
      list(JOIN picked ":" run_filter)
    else()
      set(run_filter "${suite}.*")
    endif()
    # A case may take up to CASE_TIMEOUT seconds; a suite is given room for a few slow ones, not for
    # every case at its limit, so a hang is still reported in minutes.
    math(EXPR timeout "${CASE_TIMEOUT} + ${count} * 30")
    if(timeout GREATER 900)
      set(timeout 900)
    endif()
    set(labels ${LABELS})
    list(FIND THREADS "${suite}" threaded)
    if(NOT threaded EQUAL -1)
      list(APPEND labels threads)
    endif()
    string(APPEND script "add_test([==[${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${run_filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
                         " SKIP_RETURN_CODE 77 TIMEOUT ${timeout} ENVIRONMENT [==[${ENVIRONMENT}]==]")
    if(labels)
      string(APPEND script " LABELS [==[${labels}]==]")
    endif()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${LIST_FILE}" "${script}")
endif()
include("${LIST_FILE}")
