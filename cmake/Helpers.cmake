# Adds each listed folder, in the order given. A listed folder without a CMakeLists.txt stops the
# configuration: a misspelt name must not drop a library silently.
function(cb_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} is listed but holds no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Adds every direct subfolder that holds a CMakeLists.txt (tests/unit/*, bench/*, ...).
function(cb_add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# cb_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT seconds])
# One GoogleTest program registered with CTest. Tests labelled "threading" are also built and
# run under ThreadSanitizer by scripts/test; everything runs under AddressSanitizer and UBSan.
# Every test case gets a short time limit, so that a deadlock fails in seconds rather than holding
# the run for minutes; the few programs whose cases are slow by nature name a limit of their own.
set(CB_DEFAULT_TEST_TIMEOUT 60 CACHE STRING "Seconds one test case may run before it counts as failed")

function(cb_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(CB_SANITIZE STREQUAL "thread" AND NOT "threading" IN_LIST T_LABELS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${CB_DEFAULT_TEST_TIMEOUT})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  set(properties TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    # Several labels travel as one value of the property list.
    string(REPLACE ";" "\\;" labels "${T_LABELS}")
    list(APPEND properties LABELS "${labels}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# Build tools that run during the build (the resource compiler, the icon exporter) and what they link:
# a ThreadSanitizer binary cannot start under full address randomisation (the tests run under
# setarch -R, the build does not), so in that build they are built plain. None runs a second thread.
function(cb_build_tools_without_thread_sanitizer)
  if(NOT CB_SANITIZE MATCHES "thread")
    return()
  endif()
  foreach(tool_target IN LISTS ARGN)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(options ${tool_target} ${property})
      if(options)
        list(FILTER options EXCLUDE REGEX "sanitize")
        set_property(TARGET ${tool_target} PROPERTY ${property} ${options})
      endif()
    endforeach()
  endforeach()
endfunction()
