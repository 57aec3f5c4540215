# The scratch list is checked directly: it has no export of its own.
target_sources(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/gfx/primitives/fill_span_list.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/gfx)
