# The Linux i386 build with AddressSanitizer and UndefinedBehaviorSanitizer
# (g++ -m32 with Debian's lib32asan8 / lib32ubsan1). Every test runs again here.
include(${CMAKE_CURRENT_LIST_DIR}/linux-i386.cmake)
# g++ leaves float-to-integer conversions out of range out of "undefined";
# the fuzz builds (clang) check them, so this build does too.
set(QUORB_SANITIZE_FLAGS "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer")
string(APPEND CMAKE_C_FLAGS_INIT " ${QUORB_SANITIZE_FLAGS}")
string(APPEND CMAKE_CXX_FLAGS_INIT " ${QUORB_SANITIZE_FLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -fsanitize=address,undefined")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -fsanitize=address,undefined")
string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -fsanitize=address,undefined")
