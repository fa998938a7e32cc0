# The API reference: Doxygen's HTML of the public headers (docs/Doxyfile),
# made with the build and installed with the development files. A Doxygen
# warning, such as a public name left undocumented, fails the build.
find_program(ZORVIK_DOXYGEN doxygen REQUIRED)
set(ZORVIK_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
file(GLOB _zorvik_public_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/zorvik/*)
add_custom_command(
  OUTPUT ${ZORVIK_DOCS_DIR}/html/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZORVIK_DOCS_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORVIK_DOCS_DIR}
  COMMAND ${CMAKE_COMMAND} -E env ZORVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}
          ZORVIK_DOCS_DIR=${ZORVIK_DOCS_DIR} ZORVIK_VERSION=${PROJECT_VERSION}
          ${ZORVIK_DOXYGEN} ${PROJECT_SOURCE_DIR}/docs/Doxyfile
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/Doxyfile ${_zorvik_public_headers}
  COMMENT "API reference (Doxygen)"
  VERBATIM)
add_custom_target(zorvik_docs ALL DEPENDS ${ZORVIK_DOCS_DIR}/html/index.html)
install(DIRECTORY ${ZORVIK_DOCS_DIR}/html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libzorvik-dev
  COMPONENT development)
