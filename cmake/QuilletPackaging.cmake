# Debian packages with `cpack -G DEB`, split as Debian splits libraries:
#   libquillet0     the shared library and the standard tag library plug-ins
#   libquillet-dev  headers, the libQuillet.so link, the CMake package and the pkg-config file
#   quillet-tools   quillet-render
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for the system paths (the multiarch library directory); the packages
# install under the prefix the build was configured for, which the library also knows as its fallback.
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "Quillet")
set(CPACK_PACKAGE_CONTACT "Quillet developers <quillet@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libQuillet comes from libquillet0, not from some other package: dpkg-shlibdeps may find it in the build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/lib")
set(QUILLET_DEB_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${QUILLET_DEB_VERSION}")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libquillet${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Text template engine for Qt 6: library and standard tag libraries
 Quillet compiles text templates with variables, filters and tags once and renders
 them against Qt values, with HTML auto-escaping.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME "libquillet-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "libquillet${PROJECT_VERSION_MAJOR} (= ${QUILLET_DEB_VERSION}), qt6-base-dev (>= 6.4)")
set(CPACK_COMPONENT_DEV_DESCRIPTION "Text template engine for Qt 6: development files
 Headers, the CMake package (find_package(Quillet)) and the pkg-config file
 (quillet) for building applications and tag library plug-ins against Quillet.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "quillet-tools")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libquillet${PROJECT_VERSION_MAJOR} (= ${QUILLET_DEB_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Text template engine for Qt 6: command-line renderer
 quillet-render renders a template with a context read from JSON, for trying
 templates, generating static pages and measuring compile and render times.")

include(CPack)
