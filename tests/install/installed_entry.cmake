# cmake -P: installs BUILD_DIR into PREFIX (emptied first) and validates the
# desktop entry that lands there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(entry "${PREFIX}/share/applications/${IDENTIFIER}.desktop")
if(NOT EXISTS "${entry}")
  message(FATAL_ERROR "no desktop entry installed at ${entry}")
endif()
# The validator exits 0 on hints and warnings; any line it prints is a fault.
execute_process(COMMAND "${VALIDATE}" "${entry}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate (exit ${rc}):\n${out}")
endif()

# What it names must be what was installed beside it.
file(STRINGS "${entry}" exec_line REGEX "^Exec=")
file(STRINGS "${entry}" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec "${exec_line}")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(NOT EXISTS "${PREFIX}/bin/${exec}")
  message(FATAL_ERROR "Exec=${exec} but ${PREFIX}/bin/${exec} was not installed")
endif()
foreach(size IN ITEMS 16x16 32x32 48x48 256x256)
  if(NOT EXISTS "${PREFIX}/share/icons/hicolor/${size}/apps/${icon}.png")
    message(FATAL_ERROR "Icon=${icon} but no ${size} icon of that name was installed")
  endif()
endforeach()
