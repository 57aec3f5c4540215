# The surface tests drive the VM against software DirectDraw objects and call
# the graphics library's set-up themselves, as a host does.
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE Quorb_Standin Quorb_Olvane quorb_platform)
# The web build links the graphics library in: there is no other to load.
if(EMSCRIPTEN)
  return()
endif()

# The binding against other graphics libraries. The VM finds "Quorb_Olvane"
# beside itself (Windows: in the program's folder; Linux: through its
# RUNPATH $ORIGIN), so each case is a folder of its own holding a copy of the
# VM and the stand-ins, the odd library under the graphics library's name
# (or none), and a test program built from odd/binding_test.cpp.
set(odd_dir ${CMAKE_CURRENT_LIST_DIR}/odd)

# A library that exports Olvane_Init_Lib undecorated beside decorated entries.
add_library(odd_undecorated SHARED ${odd_dir}/undecorated.cpp)
target_include_directories(odd_undecorated PRIVATE ${CMAKE_SOURCE_DIR}/include)
if(WIN32)
  target_sources(odd_undecorated PRIVATE ${odd_dir}/undecorated.def)
endif()

# The real graphics library without _Olvane_ShadeBox@36.
get_target_property(olvane_sources Quorb_Olvane SOURCES)
list(FILTER olvane_sources EXCLUDE REGEX "\\.def$")
add_library(odd_lacking SHARED ${olvane_sources})
target_include_directories(odd_lacking PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/gfx)
if(WIN32)
  set(full_def ${CMAKE_CURRENT_BINARY_DIR}/odd_lacking_full.def)
  set(lacking_def ${CMAKE_CURRENT_BINARY_DIR}/odd_lacking.def)
  add_custom_command(
    OUTPUT ${lacking_def}
    COMMAND ${CMAKE_CXX_COMPILER} -E -P -x c++ -I${CMAKE_SOURCE_DIR}/include
            -include ${CMAKE_SOURCE_DIR}/include/quorb_olvane.h -DQUORB_DEF_LIST=QUORB_OLVANE_EXPORTS
            ${CMAKE_SOURCE_DIR}/cmake/def_entries.h -o ${full_def}.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${full_def}.txt -DOUT=${full_def} -DLIBRARY=Quorb_Olvane.dll
            -P ${CMAKE_SOURCE_DIR}/cmake/make_def.cmake
    COMMAND ${CMAKE_COMMAND} -DIN=${full_def} -DOUT=${lacking_def} -DDROP=_Olvane_ShadeBox@36
            -P ${odd_dir}/drop_export.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/include/quorb_olvane.h ${odd_dir}/drop_export.cmake
    VERBATIM)
  target_sources(odd_lacking PRIVATE ${lacking_def})
else()
  target_link_options(odd_lacking PRIVATE -Wl,--version-script=${odd_dir}/lacking.map -Wl,--no-undefined)
  set_target_properties(odd_lacking PROPERTIES LINK_DEPENDS ${odd_dir}/lacking.map)
endif()

foreach(case missing undecorated lacking)
  set(dir ${QUORB_BIN_DIR}/odd_${case})
  if(case STREQUAL "missing")
    set(number 1)
  elseif(case STREQUAL "undecorated")
    set(number 2)
  else()
    set(number 3)
  endif()
  if(TARGET odd_${case})
    set_target_properties(odd_${case} PROPERTIES OUTPUT_NAME Quorb_Olvane
      RUNTIME_OUTPUT_DIRECTORY ${dir} LIBRARY_OUTPUT_DIRECTORY ${dir}
      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/odd_${case})
    if(WIN32)
      set_target_properties(odd_${case} PROPERTIES PREFIX "")
    endif()
  endif()
  set(test vm_surfaces_binding_${case})
  add_executable(${test} ${odd_dir}/binding_test.cpp)
  target_compile_definitions(${test} PRIVATE ODD_LIBRARY=${number})
  target_link_libraries(${test} PRIVATE GTest::gtest_main Quorb_VM Quorb_Standin quorb_platform)
  set_target_properties(${test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  if(NOT WIN32)
    set_target_properties(${test} PROPERTIES BUILD_RPATH "$ORIGIN")
  endif()
  if(TARGET odd_${case})
    add_dependencies(${test} odd_${case})
  endif()
  add_custom_command(TARGET ${test} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Quorb_VM> $<TARGET_FILE:Quorb_Standin> ${dir}
    VERBATIM)
  add_test(NAME ${test} COMMAND ${test} WORKING_DIRECTORY ${dir})
endforeach()
