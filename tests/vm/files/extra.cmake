# The channel layer that other VM code reads pictures through is checked
# directly: it has no export of its own.
target_sources(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/vm/files/channel.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/vm)
