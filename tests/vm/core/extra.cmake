# The demo host's assembler and runner are plain code over the opcode list
# and the exports: their tests run here, against the VM they drive (the
# runner also brings up the graphics library, as a host does).
target_sources(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/host/assembler.cpp ${CMAKE_SOURCE_DIR}/host/runner.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/host ${CMAKE_SOURCE_DIR}/vm)
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE Quorb_Olvane)
