#!/usr/bin/env bash
# Builds the conversion core and its tests for 64-bit ARM (long double = binary128) and 32-bit
# ARM hard-float (long double = double) with Debian's cross compilers and multiarch Qt, and runs
# them under qemu-user: the core must give the same results there as on x86-64. Needs
# g++-aarch64-linux-gnu, g++-arm-linux-gnueabihf, qemu-user, strace and qt6-base-dev for arm64
# and armhf
# (scripts/test-cross.sh installs them for the whole cross build).
set -euo pipefail
cd "$(dirname "$0")/.."
moc=/usr/lib/qt6/libexec/moc
tests=(tst_numbertext tst_extendedvalue tst_decimalchecker tst_decimalrandom tst_colorvalue
       tst_commands)
for target in aarch64-linux-gnu arm-linux-gnueabihf; do
    out=build-core-$target
    mkdir -p "$out"
    qt=/usr/include/$target/qt6
    case $target in
        aarch64-linux-gnu) qemu=qemu-aarch64 ;;
        arm-linux-gnueabihf) qemu=qemu-arm ;;
    esac
    echo "== $target"
    for test in "${tests[@]}"; do
        "$moc" "tests/$test.cpp" -o "$out/$test.moc"
        "$target-g++" -std=c++20 -O2 -fPIC -Wall -Wextra -Wconversion -Icore -Itests/support -I"$out" \
            -I"$qt" -I"$qt/QtCore" -I"$qt/QtTest" \
            "tests/$test.cpp" core/*.cpp tests/support/*.cpp -o "$out/$test" -lQt6Test -lQt6Core
        # Under qemu-user Qt Test's watchdog thread keeps the main thread spinning in
        # initTestCase (qemu 7.2 here); Qt Test starts no watchdog under a tracer, so strace is
        # the tracer, writing nowhere.
        QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=/usr/lib/$target \
            strace -f -o /dev/null "$qemu" -L "/usr/$target" "$out/$test" -silent
    done
done
