# Helpers shared by every module, test folder and fuzz target.

# Warnings for our own code only.
add_library(quiravel_warnings INTERFACE)
target_compile_options(quiravel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quiravel_warnings INTERFACE -Wduplicated-cond -Wlogical-op)
endif()

# The program's own code never makes a path from narrow text: see src/model/path_text_guard.hpp.
add_library(quiravel_path_guard INTERFACE)
target_compile_options(quiravel_path_guard INTERFACE
  "SHELL:-include ${PROJECT_SOURCE_DIR}/src/model/path_text_guard.hpp")

# The sub-folder that holds this system's side of a folder: linux/ or windows/.
if(WIN32)
  set(QUIRAVEL_OS_FOLDER windows)
else()
  set(QUIRAVEL_OS_FOLDER linux)
endif()

# The .cpp files of the current folder and of its sub-folder for this system; with
# QUIRAVEL_SUBFOLDERS set (a folder that groups others, such as pages/), those of every
# sub-folder too.
function(quiravel_sources out)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${QUIRAVEL_OS_FOLDER}/*.cpp)
  if(QUIRAVEL_SUBFOLDERS)
    file(GLOB nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
    list(APPEND sources ${nested})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# quiravel_module(<name> [DEPS <targets>...])
# One static library per folder of src/: qv_<name> from src/<name>/*.cpp (and its platform
# sub-folder for this OS), public include root src/.
function(quiravel_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  quiravel_sources(sources)
  if(sources)
    add_library(qv_${name} STATIC ${sources})
    target_include_directories(qv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qv_${name} PUBLIC ${ARG_DEPS} PRIVATE quiravel_warnings quiravel_path_guard)
  else()
    add_library(qv_${name} INTERFACE)
    target_include_directories(qv_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qv_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# quiravel_test(<name> DEPS <targets>... [LABELS <labels>...] [WRAPPER <command>...])
# One GoogleTest executable test_<name> from tests/<name>/*.cpp (and its sub-folder for this
# system). With WRAPPER (cross builds), one test runs the wrapper with the executable's path
# as its last argument.
function(quiravel_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS;WRAPPER" ${ARGN})
  quiravel_sources(sources)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                        quiravel_warnings)
  target_compile_definitions(test_${name} PRIVATE
    QUIRAVEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUIRAVEL_SHARED_DATA="${PROJECT_SOURCE_DIR}/../shared/data")
  if(CMAKE_CROSSCOMPILING AND ARG_WRAPPER)
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:test_${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "${name}")
  elseif(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) each start costs; one CTest test runs the whole executable.
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES LABELS "${name}")
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}")
  endif()
  # gtest_discover_tests splits a list-valued property, so a second label would be lost; the
  # extra labels go on the test folder instead, which gives them to every test in it.
  if(ARG_LABELS)
    set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  endif()
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, so a new test or
# support folder needs no edit elsewhere.
function(quiravel_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(d ${entries})
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
