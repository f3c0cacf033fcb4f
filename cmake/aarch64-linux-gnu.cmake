# 64-bit ARM (Debian arm64): long double is IEEE binary128, no x86 vector paths.
set(TINTALO_TARGET_TRIPLET aarch64-linux-gnu)
set(TINTALO_TARGET_PROCESSOR aarch64)
set(TINTALO_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
