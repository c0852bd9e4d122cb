# System-wide installation and the Debian package: the binaries, the link-handler desktop entry and
# the application icon in the standard places, so the distribution's tools can install and update it.
include(GNUInstallDirs)

# The shipped desktop entry is a template that the running application fills with its own path when
# it installs entries for the user; the system copy names the installed program.
file(READ ${PROJECT_SOURCE_DIR}/data/applications/com.quillane.Quillane.desktop _quillane_entry)
string(REPLACE "@EXEC@" "quillane" _quillane_entry "${_quillane_entry}")
file(WRITE ${CMAKE_BINARY_DIR}/install/com.quillane.Quillane.desktop "${_quillane_entry}")
install(FILES ${CMAKE_BINARY_DIR}/install/com.quillane.Quillane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/com.quillane.Quillane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The desktop's own search finds saved notes through the running application: GNOME Shell reads
# search providers and KRunner its D-Bus runners from the system data folders, and the session bus
# starts the application when a search reaches it while it is not running.
install(FILES ${PROJECT_SOURCE_DIR}/data/search/com.quillane.Quillane.search-provider.ini
  DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/search-providers)
install(FILES ${PROJECT_SOURCE_DIR}/data/search/com.quillane.Quillane.krunner.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/krunner/dbusplugins RENAME com.quillane.Quillane.desktop)
file(WRITE ${CMAKE_BINARY_DIR}/install/com.quillane.Quillane.service
  "[D-BUS Service]\nName=com.quillane.Quillane\nExec=${CMAKE_INSTALL_FULL_BINDIR}/quillane\n")
install(FILES ${CMAKE_BINARY_DIR}/install/com.quillane.Quillane.service
  DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VENDOR "Quillane")
set(CPACK_PACKAGE_CONTACT "Quillane maintainers <maintainers@quillane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "File notes for client folders, from the system tray")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6widgets6, libqt6dbus6, libqt6network6, libqt6multimedia6, libqt6svg6, libicu72, libcairo2, libpango-1.0-0, libpangocairo-1.0-0, libqpdf29, liblcms2-2, libsqlite3-0, libxcb1, libxcb-keysyms1, fontconfig, xdg-utils")
include(CPack)
