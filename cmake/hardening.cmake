# Debian's hardening for every target of an optimised build: what `dpkg-buildflags` gives a
# package built with hardening=+all, plus the branch protection and stack clash probes that
# Debian's later releases add by default. CPack does not apply the distribution's build flags,
# so the packaged binary gets them from here.
#
#   -D_FORTIFY_SOURCE=2            checked variants of memcpy, snprintf... where sizes are known
#   -fstack-protector-strong       a canary in every function with a local array or address taken
#   -fstack-clash-protection       stack growth probed a page at a time
#   -fcf-protection                x86: indirect-branch targets and shadow-stack markings
#   -mbranch-protection=standard   64-bit ARM: the same idea (BTI and return-address signing)
#   PIE, -z relro, -z now          the binary loads at a random address; relocations resolved at
#                                  start-up and then made read-only
#
# Each flag is checked with the compiler at hand, so a cross build for a target that lacks one
# simply goes without it. Sanitizer and fuzz builds go without all of them: ASan intercepts the
# string functions that fortification replaces, and fortification needs an optimised build.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

option(TINTALO_HARDENING "Build with the distribution's hardening flags" ON)
if(NOT TINTALO_HARDENING OR TINTALO_SANITIZE OR TINTALO_FUZZ)
    return()
endif()

set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

# Ubuntu's compiler defines _FORTIFY_SOURCE itself; undefine it first, so that the level is ours
# and not a redefinition warning. Left alone when the caller's flags choose a level.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

set(flags -fstack-protector-strong)
# Windows probes every stack growth of more than a page itself (__chkstk), and MinGW's GCC 12
# stops with an internal error on some functions when asked for its own probes as well.
if(NOT WIN32)
    list(APPEND flags -fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    list(APPEND flags -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    list(APPEND flags -mbranch-protection=standard)
endif()
foreach(flag IN LISTS flags)
    string(MAKE_C_IDENTIFIER "TINTALO_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
        add_compile_options(${flag})
    endif()
endforeach()

# Windows programs (PE) load at a random address and keep their data out of execution by
# default with the MinGW linker (--dynamicbase, --high-entropy-va, --nxcompat); PIE and RELRO are
# ELF's. MinGW's C library has neither the stack protector's guard nor the fortified functions:
# libssp has them, which GCC links when the link is told of the protector.
if(WIN32)
    if(TINTALO_HAS_fstack_protector_strong)
        add_link_options(-fstack-protector-strong)
    endif()
    return()
endif()

# Position-independent executables. Code that uses Qt is compiled with -fPIC anyway (Qt's
# targets ask for it); the rest needs -fPIE only where the compiler does not default to it, as
# Debian's does. -fPIE, not CMake's POSITION_INDEPENDENT_CODE: that would make the static
# libraries -fPIC, whose calls between exported functions may not be inlined (any of them could
# be interposed), which costs the number parser.
check_cxx_source_compiles("
#ifndef __PIE__
#error not PIE
#endif
int main() { return 0; }" TINTALO_COMPILER_DEFAULTS_TO_PIE)
if(NOT TINTALO_COMPILER_DEFAULTS_TO_PIE)
    check_cxx_compiler_flag(-fPIE TINTALO_HAS_FPIE)
    if(TINTALO_HAS_FPIE)
        add_compile_options(-fPIE)
    endif()
endif()
check_linker_flag(CXX -pie TINTALO_LINKER_HAS_PIE)
if(TINTALO_LINKER_HAS_PIE)
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" TINTALO_LINKER_HAS_RELRO_NOW)
if(TINTALO_LINKER_HAS_RELRO_NOW)
    add_link_options("LINKER:-z,relro,-z,now")
endif()
