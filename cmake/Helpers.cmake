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

# Adds every direct subfolder that holds a CMakeLists.txt (tests/platform/*, bench/*, ...).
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

# cb_add_test(NAME name SOURCES ... LIBS ... LABELS kind [label ...] [TIMEOUT seconds])
# One GoogleTest program registered with CTest. Its labels name its kind, exactly one of
# CB_TEST_KINDS (`ctest -L ui` runs the in-process UI tests), and may add others. Tests labelled
# "threading" are also built and run under ThreadSanitizer by scripts/test; everything runs under
# AddressSanitizer and UBSan.
# Every test case gets a short time limit, so that a deadlock fails in seconds rather than holding
# the run for minutes; the few programs whose cases are slow by nature name a limit of their own.
set(CB_DEFAULT_TEST_TIMEOUT 60 CACHE STRING "Seconds one test case may run before it counts as failed")

# unit: a part of the program or the layer in-process, with no display; ui: windows in-process on
# the headless display; e2e: whole programs, on a private Xvfb or in namespaces of their own.
set(CB_TEST_KINDS unit ui e2e)

# Stops the configuration unless `labels` name exactly one kind of test.
function(cb_check_test_kind name labels)
  set(kinds ${labels})
  list(JOIN CB_TEST_KINDS "|" alternatives)
  list(FILTER kinds INCLUDE REGEX "^(${alternatives})$")
  list(LENGTH kinds count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "test ${name}: its LABELS must name one kind of ${CB_TEST_KINDS}, not \"${labels}\"")
  endif()
endfunction()

# cb_label_test(name kind [label ...]): the labels of a test added by add_test, a script or a
# program of its own rather than a GoogleTest program.
function(cb_label_test name)
  cb_check_test_kind(${name} "${ARGN}")
  set_property(TEST ${name} APPEND PROPERTY LABELS ${ARGN})
endfunction()

function(cb_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  cb_check_test_kind(${T_NAME} "${T_LABELS}")
  if(CB_SANITIZE STREQUAL "thread" AND NOT "threading" IN_LIST T_LABELS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${CB_DEFAULT_TEST_TIMEOUT})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_LIST ${T_NAME}_TESTS PROPERTIES TIMEOUT ${T_TIMEOUT})
  # The labels go on once the cases are known: a list of them does not survive the way PROPERTIES
  # travels to the discovered cases (a second label would be taken for a property's name).
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake")
  file(WRITE "${label_script}"
       "if(${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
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
