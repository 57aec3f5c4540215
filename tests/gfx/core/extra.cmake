# Internal tables and records without exports of their own, checked directly.
target_sources(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/gfx/core/circle_table.cpp
                                            ${CMAKE_SOURCE_DIR}/gfx/core/owned_desc.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/gfx)
