# The Windows program as Windows users meet it: a windowed program (no console beside it) with
# its icon, manifest and version as resources; the release .exe carries no debug sections.

# The icon is made at build time by the logo code itself, compiled for the build machine: the
# repository holds no picture.
find_program(QUIRAVEL_HOST_CXX NAMES g++-12 g++ c++ REQUIRED)
set(icon_tool "${CMAKE_BINARY_DIR}/host/icon_file_tool")
set(QUIRAVEL_ICON_FILE "${CMAKE_BINARY_DIR}/resources/quiravel.ico")
add_custom_command(
  OUTPUT "${icon_tool}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/host"
  COMMAND ${QUIRAVEL_HOST_CXX} -std=c++23 -O2 -I${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/logo/logo.cpp
          ${PROJECT_SOURCE_DIR}/cmake/icon_file_tool.cpp -o "${icon_tool}"
  DEPENDS ${PROJECT_SOURCE_DIR}/src/logo/logo.cpp ${PROJECT_SOURCE_DIR}/src/logo/logo.hpp
          ${PROJECT_SOURCE_DIR}/cmake/icon_file_tool.cpp
  COMMENT "Building the icon tool for this machine"
  VERBATIM)
add_custom_command(
  OUTPUT "${QUIRAVEL_ICON_FILE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/resources"
  COMMAND "${icon_tool}" "${QUIRAVEL_ICON_FILE}"
  DEPENDS "${icon_tool}"
  COMMENT "Drawing the program icon"
  VERBATIM)
add_custom_target(quiravel_icon DEPENDS "${QUIRAVEL_ICON_FILE}")

set(QUIRAVEL_VERSION_4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
set(QUIRAVEL_MANIFEST_FILE "${CMAKE_BINARY_DIR}/resources/quiravel.manifest")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quiravel.manifest.in "${QUIRAVEL_MANIFEST_FILE}" @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quiravel.rc.in "${CMAKE_BINARY_DIR}/resources/quiravel.rc" @ONLY)

# quiravel_windows_program(<target>): the resources, the windowed subsystem and, in a release
# build, no debug sections.
function(quiravel_windows_program target)
  target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/resources/quiravel.rc")
  add_dependencies(${target} quiravel_icon)
  set_source_files_properties("${CMAKE_BINARY_DIR}/resources/quiravel.rc" PROPERTIES
    OBJECT_DEPENDS "${QUIRAVEL_ICON_FILE};${QUIRAVEL_MANIFEST_FILE}")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endfunction()
