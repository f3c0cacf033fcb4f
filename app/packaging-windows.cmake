# The Windows zip: a folder that runs where it is unpacked, with no installer and nothing on the
# PATH. Included by app/CMakeLists.txt for a Windows build, in app/'s scope.
#
#   cpack --config build-windows/CPackConfig.cmake      # tintalo-<version>-windows-x64.zip
#
# tintalo-<version>-windows-x64/
#   tintalo.exe
#   Qt6Core.dll ... libstdc++-6.dll ...   every DLL it loads that Windows does not have
#   platforms/qwindows.dll                Qt's window-system plugin
#   styles/qwindowsvistastyle.dll         the look of the current Windows
#   translations/qtbase_*.qm              Qt's own texts (the entry boxes' menu) in the user's language
#   qt.conf                               tells Qt that all of the above sits beside the program
#
# Debian has no windeployqt: the DLLs are found by walking the import tables of the program and
# of the plugins (file(GET_RUNTIME_DEPENDENCIES) with MinGW's objdump), among the Windows Qt's
# and the compiler's DLLs; a DLL that is in none of those folders is the system's.

install(TARGETS tintalo RUNTIME DESTINATION .)

set(qt_plugins
    ${TINTALO_WINDOWS_QT}/plugins/platforms/qwindows.dll
    ${TINTALO_WINDOWS_QT}/plugins/styles/qwindowsvistastyle.dll)
install(FILES ${TINTALO_WINDOWS_QT}/plugins/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${TINTALO_WINDOWS_QT}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
install(DIRECTORY ${TINTALO_WINDOWS_QT}/translations/ DESTINATION translations
        FILES_MATCHING PATTERN "qtbase_*.qm")
# Paths relative to the folder of qt.conf. The plugins are looked for beside the program.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# CMake compares DLL names in lower case, as Windows does, and so looks for qt6core.dll, which a
# Linux folder does not have: a folder of lower-case links to the DLLs is searched first, and
# what is found there is installed under its own name.
set(dll_names ${CMAKE_CURRENT_BINARY_DIR}/dll-names)
file(REMOVE_RECURSE ${dll_names})
file(MAKE_DIRECTORY ${dll_names})
foreach(folder IN LISTS TINTALO_WINDOWS_DLL_DIRS)
    file(GLOB folder_dlls ${folder}/*.dll)
    foreach(dll IN LISTS folder_dlls)
        get_filename_component(name ${dll} NAME)
        string(TOLOWER ${name} lower)
        if(NOT lower STREQUAL name)
            file(CREATE_LINK ${dll} ${dll_names}/${lower} SYMBOLIC)
        endif()
    endforeach()
endforeach()

install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
    file(GET_RUNTIME_DEPENDENCIES
         EXECUTABLES \"$<TARGET_FILE:tintalo>\"
         MODULES ${qt_plugins}
         DIRECTORIES ${dll_names} ${TINTALO_WINDOWS_DLL_DIRS}
         PRE_EXCLUDE_REGEXES \"^api-ms-\" \"^ext-ms-\"
         RESOLVED_DEPENDENCIES_VAR found
         UNRESOLVED_DEPENDENCIES_VAR system)
    set(dlls)
    set(installed \"\${CMAKE_INSTALL_PREFIX}/platforms/qwindows.dll\"
        \"\${CMAKE_INSTALL_PREFIX}/styles/qwindowsvistastyle.dll\")
    foreach(dll IN LISTS found)
        file(REAL_PATH \${dll} dll)
        list(APPEND dlls \${dll})
        get_filename_component(name \${dll} NAME)
        list(APPEND installed \"\${CMAKE_INSTALL_PREFIX}/\${name}\")
    endforeach()
    file(INSTALL \${dlls} DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
    # Qt's and the compiler's DLLs come with symbols and debugging information (23 MB in
    # libstdc++).
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${installed})
    endif()
")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tintalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The tintalo developers")
set(CPACK_PACKAGE_FILE_NAME tintalo-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "colour converter between B/G/R components and packed ARGB numbers")
# The build type keeps debug information for developers; users get stripped files.
set(CPACK_STRIP_FILES ON)
include(CPack)
