# WebAssembly build with Debian's emscripten (clang 14 underneath). Both
# libraries, the stand-ins and the runner link into one module; there are no
# shared libraries on this target, so the deliverables are static archives
# here and the VM finds the graphics library's entries in a table built from
# its export list (vm/platform/modules_web.cpp).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# -msimd128: the SSE2 fast paths compile onto wasm SIMD through Emscripten's
# SSE2 headers (-msse2 is taken as the request for those headers).
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128")
# The tests and the runner grow their heap as native programs do; a failed
# allocation answers null instead of aborting (the libraries' behaviour).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-msimd128 -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1 -sABORTING_MALLOC=0")
# Unit tests run under Node with the real file system of the machine, so that
# they read and write files as on the native builds.
set(QUORB_WEB_NODE_TEST_FLAGS -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
# This Emscripten fetches the .wasm file whenever a fetch function exists,
# which Node has from version 18 but not for plain paths: without it the
# loader reads the file.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)
# Emscripten's JavaScript optimiser needs Debian's node-acorn, which lies in
# /usr/share/nodejs: on Debian's own Node that is a default module folder, on
# other builds of Node it is not.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
