# Fails when the core library leaves undefined a symbol that the platform
# library defines: the core may reach the platform only through the table
# the platform binds at start, never by name.
#   cmake -DNM=nm -DCORE=liblumo_core.a -DPLATFORM=liblumo_platform.a -P core_links_one_way.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} --defined-only ${PLATFORM} OUTPUT_VARIABLE defined
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PLATFORM}")
endif()
execute_process(COMMAND ${NM} --undefined-only ${CORE} OUTPUT_VARIABLE undefined
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${CORE}")
endif()

string(REGEX MATCHALL "[0-9a-f]+ [TDBRVW] [^\n]+" defined "${defined}")
set(platform_symbols)
foreach(line ${defined})
  string(REGEX REPLACE "^[0-9a-f]+ [A-Z] " "" symbol "${line}")
  list(APPEND platform_symbols ${symbol})
endforeach()

string(REGEX MATCHALL "U [^\n]+" undefined "${undefined}")
set(crossing)
foreach(line ${undefined})
  string(REGEX REPLACE "^U " "" symbol "${line}")
  if(symbol IN_LIST platform_symbols)
    list(APPEND crossing ${symbol})
  endif()
endforeach()

list(REMOVE_DUPLICATES crossing)
if(crossing)
  list(JOIN crossing "\n  " names)
  message(FATAL_ERROR "the core refers to platform symbols:\n  ${names}")
endif()
message(STATUS "the core refers to no platform symbol")
