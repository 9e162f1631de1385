# Builds program sources that include the layer's headers one at a time, with the include path of
# each of the program's targets: every public header (platform/include) must be found, with all
# it includes, and every private one must not be. A private header reached by the program fails
# its build here, whatever its name.
#
#   cmake -DCXX=<compiler> -DROOT=<repository> -DTARGETS_FILE=<file> -DWORK=<folder> -P public_surface.cmake
#
# TARGETS_FILE holds one line per program target: its name, a colon, then its include folders
# separated by "|" (the build writes it with file(GENERATE)).
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE public_headers RELATIVE "${ROOT}/platform/include" "${ROOT}/platform/include/*.h")
file(GLOB_RECURSE all_layer_headers RELATIVE "${ROOT}" "${ROOT}/platform/*.h")
set(private_headers ${all_layer_headers})
list(FILTER private_headers EXCLUDE REGEX "^platform/include/")
list(LENGTH public_headers public_count)
list(LENGTH private_headers private_count)
if(public_count EQUAL 0 OR private_count EQUAL 0)
  message(FATAL_ERROR "no layer headers found under ${ROOT}/platform")
endif()

file(MAKE_DIRECTORY "${WORK}")
set(source "${WORK}/program_source.cpp")

# Preprocesses a source that includes `header` as the program would; `found` is true when it
# builds, and `output` holds the compiler's messages.
function(include_as_program header include_args found output)
  file(WRITE "${source}" "#include \"${header}\"\n")
  execute_process(
    COMMAND "${CXX}" -std=c++20 -E -x c++ ${include_args} "${source}" -o /dev/null
    RESULT_VARIABLE status ERROR_VARIABLE messages OUTPUT_QUIET)
  if(status EQUAL 0)
    set(${found} TRUE PARENT_SCOPE)
  else()
    set(${found} FALSE PARENT_SCOPE)
  endif()
  set(${output} "${messages}" PARENT_SCOPE)
endfunction()

file(STRINGS "${TARGETS_FILE}" target_lines)
set(failures "")
set(checked_paths "")
foreach(line IN LISTS target_lines)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${line}")
  set(target "${CMAKE_MATCH_1}")
  string(REPLACE "|" ";" dirs "${CMAKE_MATCH_2}")
  list(REMOVE_DUPLICATES dirs)
  # Targets with the same include path need checking once.
  list(JOIN dirs "|" path_key)
  if(path_key IN_LIST checked_paths)
    continue()
  endif()
  list(APPEND checked_paths "${path_key}")
  set(include_args "")
  foreach(dir IN LISTS dirs)
    list(APPEND include_args "-I${dir}")
  endforeach()

  foreach(header IN LISTS public_headers)
    include_as_program("${header}" "${include_args}" found messages)
    if(NOT found)
      string(APPEND failures "${target}: the public ${header} does not build:\n${messages}\n")
    endif()
  endforeach()
  foreach(header IN LISTS private_headers)
    include_as_program("${header}" "${include_args}" found messages)
    if(found)
      string(APPEND failures "${target}: the private ${header} is visible to the program\n")
    elseif(NOT messages MATCHES "No such file or directory")
      string(APPEND failures "${target}: ${header} failed for another reason than not being found:\n${messages}\n")
    endif()
  endforeach()
  if(NOT failures)
    message(STATUS "${target}: ${public_count} public headers build, ${private_count} private ones are out of reach")
  endif()
endforeach()

if(checked_paths STREQUAL "")
  message(FATAL_ERROR "${TARGETS_FILE} names no program target")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
