# Checks ORV_FRONTEND_URL with the shell's own address parser (a small
# program built and run here), so configuring accepts exactly the addresses
# the program reads as https with the path "/admin" and nothing more. The
# text is compiled in as given; the program's parse normalises it (host
# case, a written default port), and the normalised form is printed here.
# The result is kept for the address and the sources the check was built
# from.
function(orv_check_frontend_address address)
  # The text becomes a C string literal and a program argument here; a
  # backslash or a double quote would not arrive as written.
  if(address MATCHES "[\\\"]")
    message(FATAL_ERROR "ORV_FRONTEND_URL must not contain a backslash or a double quote, got '${address}'")
  endif()
  set(key "${address}")
  foreach(source shell/core/url.cpp shell/core/url.hpp shell/core/error.hpp cmake/frontend_address_check.cpp)
    file(SHA256 "${PROJECT_SOURCE_DIR}/${source}" source_hash)
    string(APPEND key "|${source_hash}")
  endforeach()
  if(DEFINED CACHE{ORV_FRONTEND_URL_CHECKED} AND "$CACHE{ORV_FRONTEND_URL_CHECKED}" STREQUAL "${key}")
    return()
  endif()
  try_run(run_result compile_result
    "${CMAKE_BINARY_DIR}/frontend-address-check"
    SOURCES "${PROJECT_SOURCE_DIR}/cmake/frontend_address_check.cpp" "${PROJECT_SOURCE_DIR}/shell/core/url.cpp"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
    LINK_LIBRARIES PkgConfig::ICU
    CXX_STANDARD 23
    CXX_STANDARD_REQUIRED ON
    COMPILE_OUTPUT_VARIABLE compile_output
    RUN_OUTPUT_VARIABLE reads_as
    ARGS "${address}")
  if(NOT compile_result)
    message(FATAL_ERROR "cannot build the frontend address check:\n${compile_output}")
  endif()
  if(NOT run_result EQUAL 0)
    message(FATAL_ERROR "ORV_FRONTEND_URL must be an https address whose path is /admin, with no credentials, "
      "query or fragment; '${address}' reads as '${reads_as}'")
  endif()
  if(NOT reads_as STREQUAL address)
    message(STATUS "ORV_FRONTEND_URL '${address}' reads as '${reads_as}'")
  endif()
  set(ORV_FRONTEND_URL_CHECKED "${key}" CACHE INTERNAL "ORV_FRONTEND_URL and parser that passed the check")
endfunction()
