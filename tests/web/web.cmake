# The page tests. The native build makes web_reference (the stepped run the
# page uses, headless, with a script of input); the web build runs the page
# in headless Chromium against it and packages its pages with the native
# quorb (quorb web), so both builds must be there (`make test-web` sees to it).
# Packaging itself is a unit test on every build.
if(TARGET quorb_host_core)
  quorb_add_test(web_package_tests ${CMAKE_CURRENT_LIST_DIR}/package quorb_host_core)
endif()
if(EMSCRIPTEN)
  set(native ${CMAKE_SOURCE_DIR}/build/linux-i386/bin)
  set(modules ${CMAKE_SOURCE_DIR}/build/web-node)
  add_test(NAME web_node_modules COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup.sh ${modules})
  set_tests_properties(web_node_modules PROPERTIES FIXTURES_SETUP web_node)
  add_test(NAME web_page COMMAND node --test ${CMAKE_CURRENT_LIST_DIR}/page_test.mjs)
  set_tests_properties(web_page PROPERTIES
    FIXTURES_REQUIRED web_node TIMEOUT 300 RESOURCE_LOCK quorb_chromium
    ENVIRONMENT "QUORB_PAGE_DIR=${QUORB_BIN_DIR}/page;QUORB_NATIVE_HOST=${native}/quorb;QUORB_WEB_REFERENCE=${native}/web_reference;QUORB_SOURCE=${CMAKE_SOURCE_DIR};QUORB_NODE_MODULES=${modules}/node_modules")
elseif(NOT WIN32 AND TARGET quorb_host_core)
  add_executable(web_reference ${CMAKE_CURRENT_LIST_DIR}/web_reference.cpp)
  target_link_libraries(web_reference PRIVATE quorb_host_core)
  set_target_properties(web_reference PROPERTIES BUILD_RPATH "$ORIGIN")
endif()
