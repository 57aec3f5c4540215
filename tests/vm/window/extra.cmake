# The window and mouse commands work on the stand-in window table (POSIX)
# and the stand-in DirectInput mouse.
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE Quorb_Standin)
