# The decoders are internal to the VM library: compile them into this test
# program. On Linux, zlib and libpng serve as independent references.
# (The export glue is reached through the library.)
file(GLOB QUORB_IMAGELOAD_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vm/imageload/decode/*.cpp)
target_sources(${QUORB_TEST_TARGET} PRIVATE ${QUORB_IMAGELOAD_SOURCES})
target_include_directories(${QUORB_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/vm)
if(NOT WIN32 AND NOT EMSCRIPTEN)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QUORB_IMAGELOAD_REFS REQUIRED IMPORTED_TARGET zlib libpng)
  target_link_libraries(${QUORB_TEST_TARGET} PRIVATE PkgConfig::QUORB_IMAGELOAD_REFS)
  target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_HAVE_REFERENCE_CODECS=1)
endif()
