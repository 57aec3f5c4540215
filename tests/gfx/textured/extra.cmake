# The span pipeline, its fetches and its output routines are also compiled in
# on their own, so that tests can hand them spans with any steps and any
# destination descriptor.
target_sources(${QUORB_TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/gfx/polygons/textured_span.cpp
  ${CMAKE_SOURCE_DIR}/gfx/polygons/texture_output.cpp
  ${CMAKE_SOURCE_DIR}/gfx/polygons/texel_effects.cpp)
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/gfx)
