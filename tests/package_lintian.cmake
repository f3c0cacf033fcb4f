# Builds the Debian package of a build tree with CPack into a scratch directory and runs lintian
# on it with --pedantic. Any error (E:) or warning (W:) fails; the whole report is printed, the
# pedantic (P:) and informational (I:) remarks included.
# Run with -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch dir> -DLINTIAN=<lintian> -P package_lintian.cmake.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD_DIR}/CPackConfig.cmake"
                        -B "${WORK_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()
file(GLOB deb "${WORK_DIR}/*.deb")
list(LENGTH deb count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${WORK_DIR}, found: ${deb}")
endif()

# lintian's exit status follows its own fail-on setting; the tags decide here.
execute_process(COMMAND "${LINTIAN}" --pedantic --display-info --tag-display-limit 0 ${deb}
                OUTPUT_VARIABLE report ERROR_VARIABLE errors)
message("${deb}\n${report}${errors}")
if(report MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian reports errors or warnings")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
