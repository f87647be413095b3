# Checks that a built binary carries the installer-kind marker exactly once,
# so that a packaging step can find it and rewrite its code unambiguously.
#   cmake -DBINARY=<file> -DMARKER=<text> -P marker_in_binary.cmake
if(NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "no such binary: ${BINARY}")
endif()
file(STRINGS "${BINARY}" hits REGEX "${MARKER}")
set(count 0)
foreach(hit IN LISTS hits)
  string(REGEX MATCHALL "${MARKER}" in_hit "${hit}")
  list(LENGTH in_hit n)
  math(EXPR count "${count} + ${n}")
endforeach()
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${BINARY}: found the marker ${count} times, expected once")
endif()
message(STATUS "marker found once in ${BINARY}")
