# What `cmake --install` puts under a prefix for hosts:
#
#   include/            the public headers (everything in include/)
#   lib/ (Linux)        libQuorb_VM.so, libQuorb_Olvane.so
#   bin/ (Windows)      Quorb_VM.dll, Quorb_Olvane.dll
#   lib/ (Windows)      their import libraries libQuorb_*.dll.a
#   lib/cmake/Quorb/    the CMake package: Quorb::VM, Quorb::Olvane
#   lib/pkgconfig/      quorb-vm.pc, quorb-olvane.pc
#
# and, as the package's optional component Standin, the software DirectX
# objects for hosts without DirectX (Quorb::Standin, quorb-standin.pc,
# headers under include/quorb/standin/).  Components of `cmake --install`:
# "libraries" and "standin".
# The web build makes a page, not libraries to install (host/web/).
if(EMSCRIPTEN)
  return()
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUORB_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorb)
set(QUORB_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The libraries are 32-bit x86 whatever a consumer's compiler makes by
# default: on Linux every consumer compiles and links with -m32 (the records
# the headers declare only have their fixed layout there).  On Windows the
# consumer's compiler is a 32-bit one already; no flag can turn a 64-bit one.
if(WIN32)
  set(QUORB_CONSUMER_FLAGS "")
else()
  set(QUORB_CONSUMER_FLAGS -m32)
endif()
list(JOIN QUORB_CONSUMER_FLAGS " " QUORB_CONSUMER_FLAGS_TEXT)

set(QUORB_DESCRIPTION_VM "Quorb bytecode virtual machine and run-time library")
set(QUORB_DESCRIPTION_Olvane "Quorb software rasteriser")
set(QUORB_DESCRIPTION_Standin "Quorb software DirectDraw, Direct3D device and DirectInput mouse")

# The pkg-config files find the prefix from their own place, so that an
# installed tree can be moved (and installed with `--prefix`).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QUORB_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH QUORB_PC_UP /quorb/${QUORB_INSTALL_PKGCONFIGDIR} /quorb)
  string(REGEX REPLACE "/$" "" QUORB_PC_UP "${QUORB_PC_UP}")
  set(QUORB_PC_PREFIX "\${pcfiledir}/${QUORB_PC_UP}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QUORB_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(QUORB_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QUORB_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(QUORB_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()

# quorb_install_pkgconfig(<target> <name> <component> [<include subfolder>])
function(quorb_install_pkgconfig target name component)
  string(TOLOWER "quorb-${name}" pc_name)
  set(QUORB_PC_NAME ${target})
  set(QUORB_PC_DESCRIPTION "${QUORB_DESCRIPTION_${name}}")
  if(NOT QUORB_PC_DESCRIPTION)
    set(QUORB_PC_DESCRIPTION "Quorb library ${target}")
  endif()
  set(QUORB_PC_LIBRARY ${target})
  set(QUORB_PC_CFLAGS "${QUORB_CONSUMER_FLAGS_TEXT} -I\${includedir}")
  if(ARGC GREATER 3)
    string(APPEND QUORB_PC_CFLAGS " -I\${includedir}/${ARGV3}")
  endif()
  string(STRIP "${QUORB_PC_CFLAGS}" QUORB_PC_CFLAGS)
  string(STRIP "${QUORB_CONSUMER_FLAGS_TEXT} -L\${libdir} -l${target}" QUORB_PC_LIBS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/quorb.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${pc_name}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${pc_name}.pc
          DESTINATION ${QUORB_INSTALL_PKGCONFIGDIR} COMPONENT ${component})
endfunction()

# quorb_prepare_export(<target> <name>): Quorb::<name>, carrying the flags.
function(quorb_prepare_export target name)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  if(QUORB_CONSUMER_FLAGS)
    target_compile_options(${target} INTERFACE "$<INSTALL_INTERFACE:${QUORB_CONSUMER_FLAGS}>")
    target_link_options(${target} INTERFACE "$<INSTALL_INTERFACE:${QUORB_CONSUMER_FLAGS}>")
  endif()
endfunction()

# ---- The deliverables ----------------------------------------------------
get_property(QUORB_DELIVERABLES GLOBAL PROPERTY QUORB_DELIVERABLES)
set(QUORB_COMPONENTS "")
foreach(target IN LISTS QUORB_DELIVERABLES)
  string(REGEX REPLACE "^Quorb_" "" name ${target})
  list(APPEND QUORB_COMPONENTS ${name})
  quorb_prepare_export(${target} ${name})
  quorb_install_pkgconfig(${target} ${name} libraries)
endforeach()

install(TARGETS ${QUORB_DELIVERABLES} EXPORT QuorbTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libraries
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT libraries FILES_MATCHING PATTERN "*.h")
install(EXPORT QuorbTargets NAMESPACE Quorb:: DESTINATION ${QUORB_INSTALL_CMAKEDIR}
  COMPONENT libraries)

# ---- The stand-ins, as component Standin ----------------------------------
# Its header reaches the VM's own DirectX and window declarations as
# "platform/..." beside itself, so a host includes "standin/standin.h" as in
# this tree.
if(TARGET Quorb_Standin)
  quorb_prepare_export(Quorb_Standin Standin)
  quorb_install_pkgconfig(Quorb_Standin Standin standin quorb)
  install(TARGETS Quorb_Standin EXPORT QuorbStandinTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT standin
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT standin
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT standin
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorb)
  install(FILES ${CMAKE_SOURCE_DIR}/standin/standin.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorb/standin COMPONENT standin)
  install(FILES ${CMAKE_SOURCE_DIR}/vm/platform/directx.h ${CMAKE_SOURCE_DIR}/vm/platform/window_system.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorb/standin/platform COMPONENT standin)
  install(EXPORT QuorbStandinTargets NAMESPACE Quorb:: DESTINATION ${QUORB_INSTALL_CMAKEDIR}
    COMPONENT standin)
endif()

# ---- The package files ---------------------------------------------------
if(WIN32)
  set(QUORB_PACKAGE_WINDOWS TRUE)
else()
  set(QUORB_PACKAGE_WINDOWS FALSE)
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuorbConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/QuorbConfig.cmake
  INSTALL_DESTINATION ${QUORB_INSTALL_CMAKEDIR})
# The Linux package serves consumers whose compiler defaults to 64 bits (the
# targets carry -m32), so the version check leaves the pointer size to
# QuorbConfig.cmake.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/QuorbConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/QuorbConfig.cmake
              ${CMAKE_BINARY_DIR}/package/QuorbConfigVersion.cmake
        DESTINATION ${QUORB_INSTALL_CMAKEDIR} COMPONENT libraries)
