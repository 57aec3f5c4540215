# The demo host's assembler and runner are plain code over the opcode list
# and the exports: their tests run here, against the VM they drive. The
# runner brings up the graphics library and a stand-in screen, as the host
# does.
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE quorb_host_core)
