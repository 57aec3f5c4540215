# The effect tests drive the VM against software DirectDraw objects, with the
# graphics library bound as a host binds it.
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE Quorb_Standin Quorb_Olvane quorb_platform)
