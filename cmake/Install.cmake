# Installing Pictavo like any desktop program: `cmake --install` into a prefix, or a Debian package with CPack
# (./dev package). The application's folder, with what comes with the application, goes to lib/pictavo/; the
# command pictavo on the PATH is a link to its program; the desktop entry, the icons, the project file type and
# the AppStream metadata go where the desktop looks for them. An installed copy keeps its settings in the
# user's configuration folder (no pictavo.ini beside the program).
include(GNUInstallDirs)
set(PICTAVO_APP_DIR ${CMAKE_INSTALL_LIBDIR}/pictavo)
if(CMAKE_INSTALL_LIBDIR MATCHES "^lib/")
  set(PICTAVO_APP_DIR lib/pictavo)  # one folder whatever the architecture: the programs find it beside them
endif()

install(TARGETS pictavo pictavo-window RUNTIME DESTINATION ${PICTAVO_APP_DIR})
if(TARGET projector)
  install(TARGETS projector RUNTIME DESTINATION ${PICTAVO_APP_DIR})
endif()
install(DIRECTORY ${PICTAVO_BIN_DIR}/Transitions ${PICTAVO_BIN_DIR}/ruffle ${PICTAVO_BIN_DIR}/help
        DESTINATION ${PICTAVO_APP_DIR})
install(DIRECTORY ${PICTAVO_BIN_DIR}/images DESTINATION ${PICTAVO_APP_DIR} PATTERN icons EXCLUDE)
# the command on the PATH
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK ../${PICTAVO_APP_DIR}/pictavo \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pictavo\" SYMBOLIC)
")

install(FILES ${CMAKE_SOURCE_DIR}/data/linux/pictavo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/linux/pictavo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_SOURCE_DIR}/data/linux/example.pictavo.Pictavo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PICTAVO_BIN_DIR}/images/icons/pictavo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pictavo.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/linux/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pictavo)
# Debian wants the changelog compressed to the byte, with no time stamp of its own
set(PICTAVO_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
set(PICTAVO_MANUAL ${CMAKE_BINARY_DIR}/pictavo.1.gz)
add_custom_command(OUTPUT ${PICTAVO_CHANGELOG} ${PICTAVO_MANUAL}
                   COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/data/linux/changelog > ${PICTAVO_CHANGELOG}
                   COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/data/linux/pictavo.1 > ${PICTAVO_MANUAL}
                   DEPENDS ${CMAKE_SOURCE_DIR}/data/linux/changelog ${CMAKE_SOURCE_DIR}/data/linux/pictavo.1)
add_custom_target(package_documents ALL DEPENDS ${PICTAVO_CHANGELOG} ${PICTAVO_MANUAL})
install(FILES ${PICTAVO_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pictavo)
install(FILES ${PICTAVO_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The Pictavo developers <support@pictavo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn photos into slideshow movies")
set(CPACK_PACKAGE_DESCRIPTION "Pictavo turns a set of photos into a slideshow movie with timed
transitions, text overlays, links, background music, a navigation bar and a
preloader, published as a movie, as a web page that plays it, or as a program
that plays it on its own.")
# the icons of its tool bars, drawn as SVG
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "breeze-icon-theme, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pictavo.example/)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# the dependencies, worked out from the programs' libraries
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
