# The demo host's assembler is plain code over the opcode list: its tests
# run here, against the VM it assembles for.
target_sources(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/host/assembler.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/host ${CMAKE_SOURCE_DIR}/vm)
