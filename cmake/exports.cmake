# Builds a deliverable from its one export list.
#
# quorb_add_library(<target> <header> <list macro> <sources...>)
#
# Windows: the module-definition file is expanded from the list by the
# preprocessor, so the DLL exports exactly "_Name@N".  Linux: a version
# script keeps every symbol local but the "_Name$N" ones.
#
# WebAssembly: one module holds everything, so the library is an archive
# linked into each program; its exports keep their decorated symbols.
function(quorb_add_library target header list_macro)
  if(EMSCRIPTEN)
    add_library(${target} STATIC ${ARGN})
    set_property(GLOBAL APPEND PROPERTY QUORB_DELIVERABLES ${target})
    return()
  endif()
  add_library(${target} SHARED ${ARGN})
  # The install rules take every deliverable from this list.
  set_property(GLOBAL APPEND PROPERTY QUORB_DELIVERABLES ${target})
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  if(WIN32)
    set(raw ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.txt)
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    add_custom_command(
      OUTPUT ${def}
      COMMAND ${CMAKE_CXX_COMPILER} -E -P -x c++ -I${CMAKE_SOURCE_DIR}/include
              -include ${CMAKE_SOURCE_DIR}/${header} -DQUORB_DEF_LIST=${list_macro}
              ${CMAKE_SOURCE_DIR}/cmake/def_entries.h -o ${raw}
      COMMAND ${CMAKE_COMMAND} -DIN=${raw} -DOUT=${def} -DLIBRARY=${target}.dll
              -P ${CMAKE_SOURCE_DIR}/cmake/make_def.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/${header} ${CMAKE_SOURCE_DIR}/include/quorb_export.h
              ${CMAKE_SOURCE_DIR}/cmake/def_entries.h ${CMAKE_SOURCE_DIR}/cmake/make_def.cmake
      VERBATIM)
    target_sources(${target} PRIVATE ${def})
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map -Wl,--no-undefined)
    set_target_properties(${target} PROPERTIES
      LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/exports.map
      BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
  endif()
endfunction()
