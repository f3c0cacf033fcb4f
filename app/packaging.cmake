# Installation into a Linux desktop and the Debian package. Included by app/CMakeLists.txt once
# the tintalo target exists, so it runs in app/'s scope: paths are relative to this file.
#
#   cmake --install build --prefix ~/.local      # or /usr/local, /usr
#   cpack --config build/CPackConfig.cmake       # tintalo_<version>_<arch>.deb
include(GNUInstallDirs)

# One id names the desktop entry, the AppStream component and the themed icon, so that
# software centres and window managers can tie the three together.
set(TINTALO_APP_ID io.github.tintalo)

# The program ships no libraries of its own, so the installed binary needs no search path
# beside the system's (the default one points at $ORIGIN/../lib).
set_property(TARGET tintalo PROPERTY INSTALL_RPATH "")
install(TARGETS tintalo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TINTALO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TINTALO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 256)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/tintalo-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${TINTALO_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/tintalo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TINTALO_APP_ID}.svg)
# The licence in Debian's machine-readable copyright format, the release history as the
# changelog that a native package carries, and the manual page. Debian wants the last two
# compressed with gzip -9n (no name or time stamp in the header, so the package is reproducible).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
    set(compressed "")
    foreach(name changelog tintalo.1)
        set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
        add_custom_command(OUTPUT ${copy}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/package/${name} ${copy}
            COMMAND ${GZIP_PROGRAM} -9nf ${copy}
            DEPENDS ${CMAKE_CURRENT_LIST_DIR}/package/${name} VERBATIM)
        list(APPEND compressed ${copy}.gz)
    endforeach()
    add_custom_target(tintalo_package_docs ALL DEPENDS ${compressed})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tintalo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The tintalo developers")
set(CPACK_PACKAGE_CONTACT "The tintalo developers <tintalo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "colour converter between B/G/R components and packed ARGB numbers")
# CPack indents each line of this text by one space, as a Debian control file wants.
set(CPACK_PACKAGE_DESCRIPTION "\
tintalo turns the blue, green and red components of a colour into the packed
32-bit ARGB number that GUI toolkits take for colour properties, in hexadecimal
and decimal, and splits such a number back into its components. Both colours
are shown on small 3D spheres.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build type keeps debug information for developers; users get a stripped binary.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps computes Depends from the libraries the binary links, so the package follows
# whatever Qt and C++ runtime it was built against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the linked libraries: Qt finds its window-system plugins (X11's in qt6-qpa-plugins,
# Wayland's in qt6-wayland) only at run time, so shlibdeps cannot see them (libqt6gui6 merely
# recommends the first), and every caption of the window is Japanese, which without a CJK font
# shows as empty boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic")
# Japanese texts in Qt's own menus and dialogs come from here; the program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
