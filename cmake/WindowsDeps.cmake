# Third-party code of the Windows build, compiled from Debian's sources: the mingw toolchain has
# no such libraries. scripts/third-party fetches the sources into QUIRAVEL_THIRD_PARTY (outside
# the repository); GoogleTest comes from /usr/src/googletest (libgtest-dev).
enable_language(C)  # zlib and stb
set(QUIRAVEL_THIRD_PARTY "${PROJECT_SOURCE_DIR}/build/third_party" CACHE PATH
    "Folder of the third-party sources the Windows build compiles (filled by scripts/third-party)")

function(quiravel_third_party_dir out pattern)
  file(GLOB found LIST_DIRECTORIES true "${QUIRAVEL_THIRD_PARTY}/${pattern}")
  if(NOT found)
    message(FATAL_ERROR "${pattern} not found in ${QUIRAVEL_THIRD_PARTY}: run scripts/third-party")
  endif()
  list(GET found 0 dir)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# simdjson: the single-file form of its source package.
quiravel_third_party_dir(simdjson_dir "simdjson-*")
add_library(qv_simdjson STATIC "${simdjson_dir}/singleheader/simdjson.cpp")
target_include_directories(qv_simdjson SYSTEM PUBLIC "${simdjson_dir}/singleheader")
target_compile_options(qv_simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS qv_simdjson)

if(QUIRAVEL_TESTS AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gmock gtest_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()

# zlib, for compressed answers (the WinHTTP transport inflates them itself).
quiravel_third_party_dir(zlib_dir "zlib-*")
add_library(qv_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c ${zlib_dir}/gzclose.c
  ${zlib_dir}/gzlib.c ${zlib_dir}/gzread.c ${zlib_dir}/gzwrite.c ${zlib_dir}/infback.c ${zlib_dir}/inffast.c
  ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c ${zlib_dir}/trees.c ${zlib_dir}/uncompr.c ${zlib_dir}/zutil.c)
target_include_directories(qv_zlib SYSTEM PUBLIC ${zlib_dir})
target_compile_options(qv_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS qv_zlib)

# The window's libraries. stb is built as Debian's libstb builds it: each header's
# implementation in a translation unit of its own, truetype and rect_pack together.
quiravel_third_party_dir(stb_dir "libstb-*")
set(stb_generated "${CMAKE_BINARY_DIR}/third_party/stb")
set(stb_sources "${stb_dir}/stb_rect_pack_truetype.c")
foreach(header stb_image stb_image_resize stb_image_write)
  string(TOUPPER "${header}" macro)
  file(CONFIGURE OUTPUT "${stb_generated}/${header}.c"
       CONTENT "#define ${macro}_IMPLEMENTATION\n#include \"${header}.h\"\n")
  list(APPEND stb_sources "${stb_generated}/${header}.c")
endforeach()
add_library(stb STATIC ${stb_sources})
target_include_directories(stb SYSTEM PUBLIC "${stb_dir}")
target_compile_options(stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS stb)

# Dear ImGui with the GLFW and OpenGL 3 backends, over the stb above (as Debian's libimgui).
quiravel_third_party_dir(imgui_dir "imgui-*")
add_library(qv_imgui STATIC
  ${imgui_dir}/imgui.cpp ${imgui_dir}/imgui_demo.cpp ${imgui_dir}/imgui_draw.cpp ${imgui_dir}/imgui_tables.cpp
  ${imgui_dir}/imgui_widgets.cpp ${imgui_dir}/misc/cpp/imgui_stdlib.cpp
  ${imgui_dir}/backends/imgui_impl_glfw.cpp ${imgui_dir}/backends/imgui_impl_opengl3.cpp)
target_include_directories(qv_imgui SYSTEM PUBLIC ${imgui_dir} ${imgui_dir}/misc/cpp)
target_compile_definitions(qv_imgui PRIVATE
  IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION IMGUI_STB_RECT_PACK_FILENAME=<stb_rect_pack.h>
  IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION IMGUI_STB_TRUETYPE_FILENAME=<stb_truetype.h>)
target_compile_options(qv_imgui PRIVATE -w)
target_link_libraries(qv_imgui PUBLIC stb PRIVATE glfw)
add_library(PkgConfig::IMGUI ALIAS qv_imgui)

# GLFW with its Win32 backend.
quiravel_third_party_dir(glfw_dir "glfw3-*")
foreach(off GLFW_BUILD_EXAMPLES GLFW_BUILD_TESTS GLFW_BUILD_DOCS GLFW_INSTALL BUILD_SHARED_LIBS)
  set(${off} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${glfw_dir} ${CMAKE_BINARY_DIR}/third_party/glfw EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(glfw PRIVATE -w)
add_library(PkgConfig::GLFW ALIAS glfw)
add_library(qv_opengl INTERFACE)
target_link_libraries(qv_opengl INTERFACE opengl32)
add_library(PkgConfig::GL ALIAS qv_opengl)

# libjpeg-turbo's TurboJPEG API, static, with its SIMD code (NASM). It is a CMake project of its
# own that expects to be the top level, so it is configured and built apart, with this build's
# toolchain, and only its static TurboJPEG library is taken.
quiravel_third_party_dir(jpeg_dir "libjpeg-turbo-*")
find_program(QUIRAVEL_NASM nasm REQUIRED)
set(jpeg_build "${CMAKE_BINARY_DIR}/third_party/libjpeg-turbo")
set(jpeg_library "${jpeg_build}/libturbojpeg.a")
include(ExternalProject)
ExternalProject_Add(qv_turbojpeg_build
  SOURCE_DIR "${jpeg_dir}"
  BINARY_DIR "${jpeg_build}"
  # (an install folder of its own only because its packaging step wants an absolute one)
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX=${jpeg_build}/unused-install
             -DCMAKE_ASM_NASM_COMPILER=${QUIRAVEL_NASM} -DENABLE_SHARED=OFF -DENABLE_STATIC=ON
             -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
  # Its own build runs inside this one's: a few jobs of its own, the machine is shared.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target turbojpeg-static --parallel 4
  BUILD_BYPRODUCTS "${jpeg_library}"
  INSTALL_COMMAND ""
  TEST_COMMAND ""
  LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
add_library(qv_turbojpeg STATIC IMPORTED GLOBAL)
set_target_properties(qv_turbojpeg PROPERTIES IMPORTED_LOCATION "${jpeg_library}")
target_include_directories(qv_turbojpeg SYSTEM INTERFACE "${jpeg_dir}")
add_dependencies(qv_turbojpeg qv_turbojpeg_build)
add_library(PkgConfig::TURBOJPEG ALIAS qv_turbojpeg)
