# The walk itself is checked directly as well: the kinds that reuse it
# (textured and collision polygons) need more of it than the exports show.
target_sources(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/gfx/polygons/scan.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/gfx)
