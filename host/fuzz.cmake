# The universe model's fuzz target (libFuzzer). The host builds with g++, so
# the fuzzer is compiled on its own with clang++ when clang++ is there; it
# needs nothing but the model's plain C++ source.
#
#   ctest -R LinkFuzz        a 10-second run from the committed seed corpus
#   bench/fuzz-link [secs]   a long run (see bench/README.md)

find_program(LINK_FUZZ_CLANGXX NAMES clang++ clang++-14)
if(NOT LINK_FUZZ_CLANGXX)
  message(STATUS "clang++ not found: the link fuzz target is not built")
  return()
endif()
# libFuzzer's runtime comes in its own package (libclang-rt-*-dev); checked
# once per build folder.
if(NOT DEFINED LINK_FUZZ_SUPPORTED)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/link_fuzz_probe)
  file(WRITE ${probe}.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(
    COMMAND ${LINK_FUZZ_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(LINK_FUZZ_SUPPORTED ON CACHE INTERNAL "clang++ builds libFuzzer targets")
  else()
    set(LINK_FUZZ_SUPPORTED OFF CACHE INTERNAL "clang++ builds libFuzzer targets")
  endif()
endif()
if(NOT LINK_FUZZ_SUPPORTED)
  message(STATUS "${LINK_FUZZ_CLANGXX} cannot build libFuzzer targets: the link fuzz target is not built")
  return()
endif()

set(LINK_FUZZ_BINARY ${CMAKE_BINARY_DIR}/link_fuzz)
set(LINK_FUZZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/link_fuzz.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/serial/link_model.cpp)
add_custom_command(
  OUTPUT ${LINK_FUZZ_BINARY}
  COMMAND ${LINK_FUZZ_CLANGXX} -std=c++20 -g -O1 -Wall -Wextra
          -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          -I${CMAKE_CURRENT_SOURCE_DIR}/src ${LINK_FUZZ_SOURCES} -o ${LINK_FUZZ_BINARY}
  DEPENDS ${LINK_FUZZ_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/src/serial/link_model.h
  COMMENT "Building the link fuzz target with clang++"
  VERBATIM)
add_custom_target(link_fuzz ALL DEPENDS ${LINK_FUZZ_BINARY})

# New inputs go to the first corpus folder, so the run writes into the build
# folder and only reads the committed seeds.
set(LINK_FUZZ_WORK ${CMAKE_BINARY_DIR}/link_fuzz_corpus)
file(MAKE_DIRECTORY ${LINK_FUZZ_WORK})
add_test(NAME LinkFuzz
  COMMAND ${LINK_FUZZ_BINARY} -max_total_time=10 -timeout=10 -rss_limit_mb=2048
          -dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/link.dict
          -artifact_prefix=${CMAKE_BINARY_DIR}/link_fuzz-
          ${LINK_FUZZ_WORK} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus)
set_tests_properties(LinkFuzz PROPERTIES TIMEOUT 120)
