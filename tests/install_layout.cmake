# Installs a build into a scratch prefix and checks that a desktop finds the program there: the
# binary the menu entry's Exec line names, the hicolor icons its Icon line names at every size
# (each PNG really of that size), the scalable icon, the AppStream metainfo, the copyright, the
# changelog and the manual page.
# Run with -DBUILD_DIR=<build tree> -DPREFIX=<scratch dir> -P install_layout.cmake.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(id io.github.tintalo)
set(entry "${PREFIX}/share/applications/${id}.desktop")
if(NOT EXISTS "${entry}")
    message(FATAL_ERROR "no desktop entry at ${entry}")
endif()
file(STRINGS "${entry}" exec REGEX "^Exec=")
file(STRINGS "${entry}" icon REGEX "^Icon=")
string(REPLACE "Exec=" "" exec "${exec}")
string(REPLACE "Icon=" "" icon "${icon}")

set(missing "")
foreach(path "bin/${exec}" "share/metainfo/${id}.metainfo.xml" "share/doc/tintalo/copyright"
        "share/doc/tintalo/changelog.gz" "share/man/man1/tintalo.1.gz"
        "share/icons/hicolor/scalable/apps/${icon}.svg")
    if(NOT EXISTS "${PREFIX}/${path}")
        list(APPEND missing "${path}")
    endif()
endforeach()

foreach(size 16 24 32 48 256)
    set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${icon}.png")
    if(NOT EXISTS "${png}")
        list(APPEND missing "${png}")
        continue()
    endif()
    # A PNG's IHDR chunk holds width and height as 32-bit big-endian numbers at byte 16.
    file(READ "${png}" header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 8 width)
    string(SUBSTRING "${header}" 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT width EQUAL size OR NOT height EQUAL size)
        message(FATAL_ERROR "${png} is ${width}x${height}")
    endif()
endforeach()

if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "not installed:\n  ${missing}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
