# Install rules: the module and its plug-in side by side (the log facility
# looks for the plug-in beside libzorvik.so), the public headers, a CMake
# package (zorvik::zorvik), a pkg-config file, and the tool. Components:
# runtime (module, plug-in), development (headers, link name, CMake package,
# pkg-config file), tools (the zorvik command).
include(CMakePackageConfigHelpers)

set(ZORVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zorvik)

install(TARGETS zorvik EXPORT zorvikTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(TARGETS tovkelLogger LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zorvik DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

install(EXPORT zorvikTargets NAMESPACE zorvik:: DESTINATION ${ZORVIK_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zorvikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zorvikConfig.cmake INSTALL_DESTINATION ${ZORVIK_CMAKE_DIR})
# Before 1.0 a minor release may break the interface.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(_zorvik_compatibility SameMinorVersion)
else()
  set(_zorvik_compatibility SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zorvikConfigVersion.cmake
  COMPATIBILITY ${_zorvik_compatibility})
install(FILES ${PROJECT_BINARY_DIR}/zorvikConfig.cmake
  ${PROJECT_BINARY_DIR}/zorvikConfigVersion.cmake DESTINATION ${ZORVIK_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so that an
# installation works under any --prefix.
file(RELATIVE_PATH ZORVIK_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ZORVIK_PC_TO_PREFIX "${ZORVIK_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zorvik.pc.in ${PROJECT_BINARY_DIR}/zorvik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorvik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
