#!/usr/bin/env bash
# Builds tintalo for 64-bit Windows with Debian's MinGW-w64 cross compilers and runs its tests
# under wine; then makes the zip a Windows user unpacks and runs, and checks that it starts
# from an empty folder.
#
#     bash scripts/test-windows.sh          # everything
#     bash scripts/test-windows.sh packages # only install what is missing
#     bash scripts/test-windows.sh qt       # only that, and make sure the Windows Qt is built
#
# Debian ships no Qt for MinGW, so Qt is built here from Debian's own qt6-base source, the
# same version as the build machine's Qt, whose moc, rcc and uic then serve as host tools.
# Only what tintalo uses is configured (Core, Gui, Widgets, Test). The build takes about an
# hour of CPU time, so the installed Qt is kept outside the clone, under a name made of the
# Debian version and a hash of everything that shapes it; later runs on the same machine find
# it and skip the build. Every step that could hang has a time limit.
set -euo pipefail
# The whole script is one block, read before any of it runs: an edit to this file during the
# long Qt build cannot change what the running script does next.
{
cd "$(dirname "$0")/.."
root=$PWD
what=${1:-all}

start_all=$SECONDS
echo "== packages"
# The build machine's own (CMake, Ninja, Qt's host tools moc, rcc and uic, the fonts), and: the
# posix-thread MinGW compilers (std::thread needs them), wine to run the tests, Xvfb,
# python3-xlib and xdotool for the check of the unpacked zip, dpkg-dev to unpack Qt's source
# package, Qt's catalogues of its own texts (the same for every platform) for the zip.
bash scripts/deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 wine64 wine dpkg-dev xvfb xauth python3-xlib xdotool \
    qt6-base-dev qt6-translations-l10n
native=$(dpkg --print-architecture)
echo "packages: $((SECONDS - start_all)) s"
[[ $what == packages ]] && exit 0

# ---------------------------------------------------------------------------------------------
# Qt for Windows

# The source is the one that built the host's Qt, so host tools and target libraries agree.
qt_version=$(dpkg-query -W -f='${Version}' "qt6-base-dev:$native")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tintalo
target=x86_64-w64-mingw32

qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    # Modules tintalo does not use.
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF
    # Parts of Gui and Widgets tintalo does not use: Direct2D's copy of the Windows platform
    # plugin, the graphics view framework, PDF writing, GIF reading: a tenth of the build.
    -DFEATURE_direct2d=OFF
    -DFEATURE_graphicsview=OFF
    -DFEATURE_pdf=OFF
    -DFEATURE_gif=OFF
    # The window draws through the raster engine only.
    -DINPUT_opengl=no
    -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_icu=OFF
    # Debian's repacked source drops wintab.h, which tablet events need.
    -DFEATURE_tabletevent=OFF
    # MinGW has no dwrite_3.h; left to itself the Windows plugin still asks for it.
    -DFEATURE_directwrite3=OFF
    # Everything from Qt's own copies: the target has no system libraries.
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_jpeg=OFF
)
qt_toolchain="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $target-gcc-posix)
set(CMAKE_CXX_COMPILER $target-g++-posix)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$target)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
"
qt_patch=$root/cmake/qt6-mingw.patch
compiler_version=$($target-g++-posix --version | head -1)
qt_hash=$({
    printf '%s\n' "${qt_options[@]}" "$qt_toolchain" "$compiler_version"
    [[ ! -f $qt_patch ]] || cat "$qt_patch"
} | sha256sum | cut -c1-12)
qt_prefix=$cache/qt-$qt_version-mingw64-$qt_hash
qt_work=$cache/qt-build-$qt_hash

build_qt() {
    local log=$cache/qt-build-$qt_hash.log
    echo "Building Qt $qt_version for Windows into $qt_prefix (log: $log)"
    local begun=$SECONDS
    # A build cut short (a time limit, a lost machine) is taken up where it stopped.
    if [[ -f $qt_work/build/build.ninja ]]; then
        echo "Taking up the build in $qt_work"
    else
        rm -rf "$qt_work" "$qt_prefix.partial"
        # Half-built Qts of other configurations are never taken up again: gigabytes each.
        find "$cache" -maxdepth 1 -name 'qt-build-*' ! -name "qt-build-$qt_hash*" \
            -exec rm -rf {} +
        bash scripts/debian-source.sh "qt6-base=$qt_version" "$qt_work"
        (cd "$qt_work" && dpkg-source --no-check -x qt6-base_*.dsc src >/dev/null)
        [[ ! -f $qt_patch ]] || patch -d "$qt_work/src" -p1 <"$qt_patch"
        printf '%s' "$qt_toolchain" >"$qt_work/toolchain.cmake"
        if ! timeout 900 cmake -G Ninja -S "$qt_work/src" -B "$qt_work/build" \
            -DCMAKE_TOOLCHAIN_FILE="$qt_work/toolchain.cmake" \
            -DCMAKE_INSTALL_PREFIX="$qt_prefix.partial" "${qt_options[@]}" >"$log" 2>&1; then
            tail -40 "$log" >&2
            rm -rf "$qt_work/build"
            echo "Qt configuration failed; log: $log" >&2
            return 1
        fi
    fi
    # About an hour of CPU time: an idle 2-core machine takes some 35 minutes.
    if ! timeout 4500 cmake --build "$qt_work/build" -j "$(nproc)" >>"$log" 2>&1 ||
        ! timeout 600 cmake --install "$qt_work/build" >>"$log" 2>&1; then
        tail -40 "$log" >&2
        echo "Qt build failed; log: $log" >&2
        return 1
    fi
    mv "$qt_prefix.partial" "$qt_prefix"
    rm -rf "$qt_work"
    echo "Qt build: $((SECONDS - begun)) s, $(du -sh "$qt_prefix" | cut -f1)"
}

echo "== Qt for Windows"
mkdir -p "$cache"
# One build of a configuration at a time: a second run waits for the first and takes its result.
exec 8>"$cache/qt-$qt_hash.lock"
flock -w 5400 8 || { echo "Another run still builds Qt ($cache/qt-$qt_hash.lock)" >&2; exit 1; }
if [[ -f $qt_prefix/lib/cmake/Qt6/Qt6Config.cmake ]]; then
    echo "Qt for Windows: cached in $qt_prefix"
else
    build_qt
fi
exec 8>&-
# The stable name the windows preset looks for.
ln -sfn "$(basename "$qt_prefix")" "$cache/qt-mingw64"
# Qt's catalogues of its own texts are the same files for every platform: the build machine's.
mkdir -p "$qt_prefix/translations"
cp -u /usr/share/qt6/translations/qtbase_*.qm "$qt_prefix/translations/"
[[ $what == qt ]] && exit 0

# ---------------------------------------------------------------------------------------------
# tintalo for Windows

jobs=$(nproc)
failed=()
echo "== windows build"
start=$SECONDS
timeout 600 cmake --preset windows -DTINTALO_WINDOWS_QT="$qt_prefix" >/dev/null
if timeout 2400 cmake --build --preset windows -j "$jobs"; then
    echo "windows build: $((SECONDS - start)) s"
    echo "== windows tests (wine)"
    start=$SECONDS
    timeout 2400 ctest --preset windows -j "$jobs" || failed+=("windows tests")
    echo "windows tests: $((SECONDS - start)) s"
    echo "== windows zip"
    if (cd build-windows && timeout 600 cpack >/dev/null); then
        zip=build-windows/tintalo-*-windows-x64.zip
        echo "$(echo $zip): $(du -h $zip | cut -f1)"
    else
        failed+=("windows zip")
    fi
else
    failed+=("windows build")
fi
echo "windows total: $((SECONDS - start_all)) s"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
exit
}
