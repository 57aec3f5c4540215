# The demo host's assembler and runner are plain code over the opcode list
# and the exports: their tests run here, against the VM they drive. The
# runner brings up the graphics library and a stand-in screen, as the host
# does (its PNG writer stays out).
target_sources(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/host/assembler.cpp ${CMAKE_SOURCE_DIR}/host/runner.cpp
               ${CMAKE_SOURCE_DIR}/host/display.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/host ${CMAKE_SOURCE_DIR}/vm)
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE Quorb_Olvane Quorb_Standin)
