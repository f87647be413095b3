# Desktop integration: the hicolor icons and the desktop entry, both named by
# the identifier. The executable's own install rule is with its target; the
# web process extension's is in shell/webext.
set(ORV_ICON_SOURCE_DIR "${PROJECT_SOURCE_DIR}/icons")
foreach(size IN ITEMS 16 24 32 48 64 128 256)
  if(EXISTS "${ORV_ICON_SOURCE_DIR}/${size}x${size}.png")
    install(FILES "${ORV_ICON_SOURCE_DIR}/${size}x${size}.png"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
      RENAME "${ORV_IDENTIFIER}.png")
  endif()
endforeach()
if(EXISTS "${ORV_ICON_SOURCE_DIR}/128x128@2x.png")
  install(FILES "${ORV_ICON_SOURCE_DIR}/128x128@2x.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128@2/apps"
    RENAME "${ORV_IDENTIFIER}.png")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/desktop-entry.in"
  "${PROJECT_BINARY_DIR}/share/applications/${ORV_IDENTIFIER}.desktop" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/share/applications/${ORV_IDENTIFIER}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
