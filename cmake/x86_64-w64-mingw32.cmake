# 64-bit Windows, cross-compiled with Debian's MinGW-w64 GCC (the posix thread model, which
# std::thread and std::async need) against the Qt that scripts/test-windows.sh builds from
# Debian's own qt6-base source. ctest runs the programs under wine (cmake/wine-run.sh).
#
# The Qt prefix is TINTALO_WINDOWS_QT, by default the name the script keeps pointing at its
# latest build: ~/.cache/tintalo/qt-mingw64.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TINTALO_TARGET_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TINTALO_TARGET_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TINTALO_TARGET_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TINTALO_TARGET_TRIPLET}-windres)

if(NOT DEFINED TINTALO_WINDOWS_QT)
    if(DEFINED ENV{TINTALO_WINDOWS_QT})
        set(_tintalo_qt $ENV{TINTALO_WINDOWS_QT})
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(_tintalo_qt $ENV{XDG_CACHE_HOME}/tintalo/qt-mingw64)
    else()
        set(_tintalo_qt $ENV{HOME}/.cache/tintalo/qt-mingw64)
    endif()
    set(TINTALO_WINDOWS_QT ${_tintalo_qt} CACHE PATH "Qt built for MinGW-w64 (scripts/test-windows.sh)")
endif()
get_filename_component(TINTALO_WINDOWS_QT ${TINTALO_WINDOWS_QT} REALPATH)

# The MinGW headers and libraries and the Windows Qt only: nothing of the build machine's
# /usr/lib, whose fontconfig, Wayland and XCB would otherwise be found. pkg-config too.
set(CMAKE_FIND_ROOT_PATH /usr/${TINTALO_TARGET_TRIPLET} ${TINTALO_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH ${TINTALO_WINDOWS_QT})
set(ENV{PKG_CONFIG_LIBDIR} /usr/${TINTALO_TARGET_TRIPLET}/lib/pkgconfig)

# Highway's headers (the renderer uses nothing else of it) are the build machine's, from a
# folder of their own: all of /usr/include on the path would put glibc's headers before MinGW's.
set(TINTALO_HWY_INCLUDE_DIR ${CMAKE_BINARY_DIR}/hwy-include)
file(MAKE_DIRECTORY ${TINTALO_HWY_INCLUDE_DIR})
file(CREATE_LINK /usr/include/hwy ${TINTALO_HWY_INCLUDE_DIR}/hwy SYMBOLIC)

# GCC cannot align the stack beyond 16 bytes on 64-bit Windows, so an AVX2 value it spills
# there with an aligned move may fault; the assembler makes every such move an unaligned one,
# which costs nothing on the processors that have AVX2.
string(APPEND CMAKE_C_FLAGS_INIT " -Wa,-muse-unaligned-vector-move")
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wa,-muse-unaligned-vector-move")

# moc, uic and rcc are the build machine's (qt6-base-dev-tools, the same version).
set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt (moc, uic, rcc)")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake
    CACHE PATH "The build machine's Qt CMake packages")

# The DLLs a program needs beside it on Windows: Qt's and the compiler's run-time (libstdc++,
# libgcc_s, libwinpthread). wine finds them through WINEPATH; the zip puts them beside the
# program.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _tintalo_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE _tintalo_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_tintalo_libstdcxx_dir ${_tintalo_libstdcxx} DIRECTORY)
get_filename_component(_tintalo_winpthread_dir ${_tintalo_winpthread} DIRECTORY)
set(TINTALO_WINDOWS_DLL_DIRS ${TINTALO_WINDOWS_QT}/bin ${_tintalo_libstdcxx_dir}
    ${_tintalo_winpthread_dir})
list(REMOVE_DUPLICATES TINTALO_WINDOWS_DLL_DIRS)

list(JOIN TINTALO_WINDOWS_DLL_DIRS ":" _tintalo_path)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    --prefix ${CMAKE_BINARY_DIR}/wine --dlls "${_tintalo_path}" --)
