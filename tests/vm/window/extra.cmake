# The window and mouse commands work on the stand-in window table (POSIX)
# and the stand-in DirectInput mouse.
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE Quorb_Standin)
# On Windows they work on real windows, which Wine can only make on a
# display: a virtual one, with a Wine session of the test's own.
if(WIN32)
  set_target_properties(${QUORB_TEST_TARGET} PROPERTIES
    CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run-display)
  set_tests_properties(${QUORB_TEST_TARGET} PROPERTIES RUN_SERIAL TRUE)
endif()
