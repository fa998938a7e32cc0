# Debian packages: `cpack -G DEB` in the build directory gives, one per
# install component,
#   libzorvik1     the module and the logger plug-in beside it (runtime)
#   libzorvik-dev  the headers, the link name, the CMake package, zorvik.pc and,
#                  with -DZORVIK_BUILD_DOCS=ON, the API reference in HTML (development)
#   zorvik-tools   the zorvik command (tools)
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for Debian's multiarch library
# directory (`./build.sh package` does).
set(ZORVIK_RUNTIME_PACKAGE libzorvik${ZORVIK_SOVERSION})

# Each package carries the licence where Debian looks for it.
foreach(_component runtime development tools)
  set(_package ${ZORVIK_RUNTIME_PACKAGE})
  if(_component STREQUAL development)
    set(_package libzorvik-dev)
  elseif(_component STREQUAL tools)
    set(_package zorvik-tools)
  endif()
  if(NOT _component STREQUAL tools OR TARGET zorvik_tool)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package}
      RENAME copyright COMPONENT ${_component})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VENDOR "the zorvik developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description begins with its own summary line.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET zorvik_tool)
  list(APPEND CPACK_COMPONENTS_ALL tools)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the zorvik developers")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZORVIK_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "libzorvik: XML command documents with application data\n\
The module libzorvik.so.${ZORVIK_SOVERSION} and its logger plug-in tovkelLogger.plugin.")
# dpkg-shlibdeps finds Debian's libxml2 runtime package and the C and C++ libraries.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzorvik-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "libzorvik: development files\n\
Headers, the CMake package zorvik::zorvik, the pkg-config file zorvik.pc\n\
and the API reference in HTML.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${ZORVIK_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zorvik-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "zorvik: look at, check, query and edit command containers\n\
The zorvik command: show, check, split, pack, query, set, set-attr, remove.")
# The module brings the C and C++ libraries the tool needs as well.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${ZORVIK_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")

include(CPack)
