# bench/web/web_bench on both the native build and the web build (run under
# Node there); bench/web/run sets them side by side. Included from the top
# level on both, since the web build has no Google Benchmark.
file(GLOB QUORB_WEB_BENCH_DECODERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vm/imageload/decode/*.cpp)
add_executable(web_bench ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp ${QUORB_WEB_BENCH_DECODERS})
target_include_directories(web_bench PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/vm)
target_link_libraries(web_bench PRIVATE Quorb_VM Quorb_Olvane)
if(EMSCRIPTEN)
  target_link_options(web_bench PRIVATE ${QUORB_WEB_NODE_TEST_FLAGS})
  # The same program for a page (bench/web/page_bench.mjs runs it in
  # Chromium): the picture comes through the virtual file system.
  add_executable(web_bench_page ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp ${QUORB_WEB_BENCH_DECODERS})
  target_include_directories(web_bench_page PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/vm)
  target_link_libraries(web_bench_page PRIVATE Quorb_VM Quorb_Olvane)
  target_link_options(web_bench_page PRIVATE -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sINVOKE_RUN=0
                      -sEXPORTED_RUNTIME_METHODS=FS,callMain)
else()
  add_dependencies(web_bench Quorb_Olvane)
  set_target_properties(web_bench PROPERTIES BUILD_RPATH "$ORIGIN")
endif()
