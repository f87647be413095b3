# Warnings for the project's own targets. ORV_WERROR turns them into errors
# (the CI presets set it). Targets that mostly call GLib/GTK C macros pass
# C_API: those macros cast and convert implicitly by design.
function(orv_warnings target)
  cmake_parse_arguments(W "C_API" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  if(NOT W_C_API)
    target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion -Wold-style-cast)
  endif()
  if(ORV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
