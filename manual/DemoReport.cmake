# Writes what `vorlund-meter --demo` prints into OUT, touching OUT only when the
# text changes, so that relinking the analyzer does not rebuild the manual.
#
#   cmake -DMETER=<vorlund-meter> -DOUT=<file> -P DemoReport.cmake
execute_process(COMMAND "${METER}" --demo --no-progress OUTPUT_VARIABLE report RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${METER} --demo failed")
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT "${report}" @ONLY)
