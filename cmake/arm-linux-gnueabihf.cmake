# 32-bit ARM hard-float (Debian armhf): long double is the same type as double, 32-bit pointers.
set(TINTALO_TARGET_TRIPLET arm-linux-gnueabihf)
set(TINTALO_TARGET_PROCESSOR armv7l)
set(TINTALO_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
