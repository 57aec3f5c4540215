# The surface tests drive the VM against software DirectDraw objects and call
# the graphics library's set-up themselves, as a host does.
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE Quorb_Standin Quorb_Olvane quorb_platform)
