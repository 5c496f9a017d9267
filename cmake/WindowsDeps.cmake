# Third-party code of the Windows build, compiled from Debian's sources: the mingw toolchain has
# no such libraries. scripts/third-party fetches the sources into QUIRAVEL_THIRD_PARTY (outside
# the repository); GoogleTest comes from /usr/src/googletest (libgtest-dev).
enable_language(C)  # zlib and libcurl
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

# zlib, for gzip answers.
quiravel_third_party_dir(zlib_dir "zlib-*")
add_library(qv_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c ${zlib_dir}/gzclose.c
  ${zlib_dir}/gzlib.c ${zlib_dir}/gzread.c ${zlib_dir}/gzwrite.c ${zlib_dir}/infback.c ${zlib_dir}/inffast.c
  ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c ${zlib_dir}/trees.c ${zlib_dir}/uncompr.c ${zlib_dir}/zutil.c)
target_include_directories(qv_zlib SYSTEM PUBLIC ${zlib_dir})
target_compile_options(qv_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS qv_zlib)

# libcurl over Schannel (the system's TLS): HTTP only, nothing that reads outside files or
# settings of another program; no CA bundle path is built in (Schannel uses the system store).
quiravel_third_party_dir(curl_dir "curl-*")
set(ZLIB_INCLUDE_DIR ${zlib_dir} CACHE PATH "" FORCE)
set(ZLIB_LIBRARY qv_zlib CACHE STRING "" FORCE)
foreach(off BUILD_CURL_EXE BUILD_SHARED_LIBS BUILD_TESTING CURL_ENABLE_EXPORT_TARGET PICKY_COMPILER
            CURL_USE_OPENSSL CURL_USE_LIBPSL CURL_USE_LIBSSH2 CURL_USE_LIBSSH USE_LIBIDN2 USE_NGHTTP2
            CURL_BROTLI CURL_ZSTD ENABLE_ARES CURL_DISABLE_TESTS ENABLE_UNIX_SOCKETS CURL_LTO)
  set(${off} OFF CACHE BOOL "" FORCE)
endforeach()
foreach(on CURL_USE_SCHANNEL HTTP_ONLY CURL_DISABLE_COOKIES CURL_DISABLE_NETRC CURL_DISABLE_ALTSVC
           CURL_DISABLE_HSTS CURL_DISABLE_DOH CURL_DISABLE_NTLM CURL_DISABLE_HTTP_AUTH CURL_DISABLE_MIME
           CURL_DISABLE_PROGRESS_METER CURL_DISABLE_VERBOSE_STRINGS CURL_ZLIB ENABLE_UNICODE)
  set(${on} ON CACHE BOOL "" FORCE)
endforeach()
set(CURL_CA_BUNDLE none CACHE STRING "" FORCE)
set(CURL_CA_PATH none CACHE STRING "" FORCE)
set(CURL_STATICLIB ON)
add_subdirectory(${curl_dir} ${CMAKE_BINARY_DIR}/third_party/curl EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(libcurl PRIVATE -w)
