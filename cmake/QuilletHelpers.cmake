# Helper functions shared by the library's plug-ins, tests and benchmarks.

# Adds every sub-directory of DIR that has a CMakeLists.txt, so that a new
# plug-in, test or benchmark only adds its own folder.
# Folders named after EXCLUDE are stand-alone projects built by other means.
function(quillet_add_subdirectories dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(child IN_LIST ARG_EXCLUDE)
      continue()
    endif()
    if(IS_DIRECTORY ${dir}/${child} AND EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# quillet_add_taglib(<target> SOURCES ... [OUTPUT_DIRECTORY dir] [NO_INSTALL])
# Builds a tag library plug-in. The file is named exactly after the target
# (no "lib" prefix): the engine lists "<name>*" in each plug-in directory.
function(quillet_add_taglib target)
  cmake_parse_arguments(ARG "NO_INSTALL" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  qt_add_plugin(${target} SHARED)
  target_sources(${target} PRIVATE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE Quillet::Quillet)
  # Calls into libQuillet and Qt through the GOT without a PLT stub: one jump less per call while rendering.
  target_compile_options(${target} PRIVATE -Wall -Wextra -fno-plt)
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${QUILLET_BUILD_PLUGIN_DIR})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    INSTALL_RPATH "${QUILLET_PLUGIN_INSTALL_RPATH}")
  if(NOT ARG_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION ${QUILLET_INSTALL_PLUGIN_DIR})
  endif()
endfunction()

# quillet_add_test(<name> SOURCES ... [LIBRARIES ...])
# One QtTest program, registered with CTest. Tests may reach the library's
# internal headers under src/.
function(quillet_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Quillet::Quillet Qt6::Test ${ARG_LIBRARIES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PRIVATE
    QUILLET_BUILD_DIR="${PROJECT_BINARY_DIR}"
    QUILLET_BUILD_LIB_DIR="${PROJECT_BINARY_DIR}/lib")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# quillet_add_benchmark(<name> SOURCES ... [LIBRARIES ...])
function(quillet_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Quillet::Quillet ${ARG_LIBRARIES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PRIVATE QUILLET_BUILD_LIB_DIR="${PROJECT_BINARY_DIR}/lib")
endfunction()
