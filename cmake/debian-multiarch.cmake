# Cross builds on Debian with the multiarch packages of the target (libc6:<arch>,
# qt6-base-dev:<arch>...) installed beside the build machine's own, and the crossbuild-essential
# compiler. Included by a toolchain file that sets TINTALO_TARGET_TRIPLET (the multiarch triplet,
# also the compiler's prefix) and TINTALO_TARGET_PROCESSOR; see docs/platforms.md.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TINTALO_TARGET_PROCESSOR})
set(CMAKE_C_COMPILER ${TINTALO_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TINTALO_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TINTALO_TARGET_TRIPLET})

# Multiarch keeps the target's libraries and CMake packages under /usr/lib/<triplet>, in the
# build machine's own root, so there is no sysroot to confine the search to: the library
# architecture above already keeps the build machine's /usr/lib/<its triplet> out. pkg-config
# needs telling, or it answers with the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TINTALO_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)

# Qt's code generators (moc, uic, rcc) must be the build machine's. Qt looks for its *Tools
# packages under QT_HOST_PATH_CMAKE_DIR, which is the build machine's own multiarch directory.
if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt (moc, uic, rcc)")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
    execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                    OUTPUT_VARIABLE _tintalo_build_triplet OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _tintalo_rc ERROR_QUIET)
    if(NOT _tintalo_rc EQUAL 0 OR _tintalo_build_triplet STREQUAL "")
        message(FATAL_ERROR "dpkg-architecture (dpkg-dev) is needed to find the build machine's Qt")
    endif()
    set(QT_HOST_PATH_CMAKE_DIR ${QT_HOST_PATH}/lib/${_tintalo_build_triplet}/cmake
        CACHE PATH "The build machine's Qt CMake packages")
endif()

# ctest runs the target's programs under qemu's user-mode emulator, through qemu-user.py, which
# lets Qt start child processes there (see that file). They need no -L prefix: the target's
# dynamic loader (/lib/ld-linux-*.so) and libraries (/usr/lib/<triplet>) are where multiarch
# installed them, the same paths as on the target itself, where the loader looks.
find_program(TINTALO_QEMU ${TINTALO_QEMU_NAME} REQUIRED)
if(NOT TINTALO_QEMU_SECCOMP)
    execute_process(COMMAND /usr/bin/python3 -c "import seccomp" RESULT_VARIABLE _tintalo_rc
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT _tintalo_rc EQUAL 0)
        message(FATAL_ERROR "python3-seccomp is needed to run the tests under qemu")
    endif()
    set(TINTALO_QEMU_SECCOMP ON CACHE INTERNAL "")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-user.py ${TINTALO_QEMU})
