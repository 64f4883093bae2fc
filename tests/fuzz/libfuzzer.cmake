# Stops the configuration of a fuzz build, saying why, unless the compiler is
# clang with libFuzzer and both sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need clang++ (configure with -DCMAKE_CXX_COMPILER=clang++); "
                      "this is ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER}")
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer,address,undefined")
check_cxx_source_compiles(
  "#include <cstddef>
   #include <cstdint>
   extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, std::size_t) { return 0; }"
  TAVIK_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT TAVIK_HAVE_LIBFUZZER)
  message(FATAL_ERROR "clang++ cannot link a libFuzzer target with AddressSanitizer and "
                      "UndefinedBehaviorSanitizer: the fuzz targets cannot be built. On Debian "
                      "the packages clang and libclang-rt-dev provide them (sh scripts/bootstrap).")
endif()
