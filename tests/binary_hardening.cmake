# Checks the built program for Debian's hardening with hardening-check, and prints its report.
#
# Two of its checks cannot see what this program has, so they are checked another way:
# - Fortify: hardening-check wants at least one checked call (__memcpy_chk...) in the binary.
#   The compiler emits one only where it knows the destination's size, and every memcpy, memmove
#   and memset here comes from inlined library code on buffers whose size it cannot know. With
#   only those three unprotected, the build's compile commands must show -D_FORTIFY_SOURCE for
#   every source of the program.
# - Control-flow protection (x86): the linker marks the binary only when every object it links
#   is marked, and Debian 12's C start files (Scrt1.o, crti.o) are not. When they are not, each
#   of the program's own objects must carry the marking.
#
# Run with -DHARDENING_CHECK=... -DREADELF=... -DBINARY=<program> -DSTART_FILE=<Scrt1.o>
# -DX86=ON|OFF -DSOURCE_DIR=<source tree> -DBUILD_DIR=<build tree> -P binary_hardening.cmake;
# the program's objects are those under the build tree's core/, render/, ui/ and app/.
set(options "")
set(own_objects_must_be_marked OFF)
if(NOT X86)
    list(APPEND options --nocfprotection)
else()
    execute_process(COMMAND "${READELF}" -n "${START_FILE}" OUTPUT_VARIABLE notes)
    if(NOT notes MATCHES "x86 feature: IBT, SHSTK")
        list(APPEND options --nocfprotection)
        set(own_objects_must_be_marked ON)
    endif()
endif()

execute_process(COMMAND "${HARDENING_CHECK}" --verbose ${options} "${BINARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("${report}")

set(failures "")
string(REGEX REPLACE "\n\t[^\n]*" "" summary "${report}") # the verbose function lists
string(REGEX MATCHALL "\n [^:\n]+: no[^\n]*" failed "${summary}")
foreach(line IN LISTS failed)
    if(line MATCHES "Fortify Source functions: no, only unprotected functions found!")
        string(REGEX MATCHALL "unprotected: [a-z_]+" unprotected "${report}")
        list(REMOVE_ITEM unprotected "unprotected: memcpy" "unprotected: memmove"
             "unprotected: memset")
        if(unprotected)
            list(APPEND failures "fortify: unprotected calls ${unprotected}")
        endif()
    elseif(line MATCHES "Control flow integrity" AND own_objects_must_be_marked)
        # Reported although skipped; checked below.
    else()
        string(STRIP "${line}" line)
        list(APPEND failures "${line}")
    endif()
endforeach()

# Fortify, from the compile commands of the program's own sources.
file(READ "${BUILD_DIR}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(fortified 0)
foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    string(JSON command GET "${commands}" ${i} command)
    if(file MATCHES "^${SOURCE_DIR}/(core|render|ui|app)/")
        if(command MATCHES "-D_FORTIFY_SOURCE=[23]")
            math(EXPR fortified "${fortified} + 1")
        else()
            list(APPEND failures "not fortified: ${file}")
        endif()
    endif()
endforeach()
if(fortified EQUAL 0)
    list(APPEND failures "no source of the program in compile_commands.json")
endif()

if(own_objects_must_be_marked)
    file(GLOB_RECURSE objects "${BUILD_DIR}/core/*.o" "${BUILD_DIR}/render/*.o"
         "${BUILD_DIR}/ui/*.o" "${BUILD_DIR}/app/*.o")
    set(marked 0)
    foreach(object IN LISTS objects)
        execute_process(COMMAND "${READELF}" -n "${object}" OUTPUT_VARIABLE notes)
        if(notes MATCHES "x86 feature: IBT, SHSTK")
            math(EXPR marked "${marked} + 1")
        else()
            list(APPEND failures "no IBT/SHSTK marking: ${object}")
        endif()
    endforeach()
    if(marked EQUAL 0)
        list(APPEND failures "no object of the program under ${BUILD_DIR}")
    endif()
    message("Control flow integrity of the program's own code: all ${marked} objects marked "
            "IBT, SHSTK (the C start files are not, so the linker cannot mark the binary)")
endif()

if(failures)
    list(JOIN failures "\n  " failures)
    message(FATAL_ERROR "not hardened:\n  ${failures}")
endif()
