# The host's fuzz targets (libFuzzer). The host builds with g++, so each
# target is compiled on its own with clang++ when clang++ is there, from the
# plain source it tests (and Qt Core where that source uses it).
#
#   ctest -R LinkFuzz                 a 10-second run from the committed seeds
#   ctest -R RemoteCommandFuzz
#   bench/fuzz-link [secs]            long runs (see bench/README.md)
#   bench/fuzz-remote-command [secs]

find_program(FUZZ_CLANGXX NAMES clang++ clang++-14)
if(NOT FUZZ_CLANGXX)
  message(STATUS "clang++ not found: the fuzz targets are not built")
  return()
endif()
# libFuzzer's runtime comes in its own package (libclang-rt-*-dev); checked
# once per build folder.
if(NOT DEFINED FUZZ_SUPPORTED)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz_probe)
  file(WRITE ${probe}.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(
    COMMAND ${FUZZ_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(FUZZ_SUPPORTED ON CACHE INTERNAL "clang++ builds libFuzzer targets")
  else()
    set(FUZZ_SUPPORTED OFF CACHE INTERNAL "clang++ builds libFuzzer targets")
  endif()
endif()
if(NOT FUZZ_SUPPORTED)
  message(STATUS "${FUZZ_CLANGXX} cannot build libFuzzer targets: the fuzz targets are not built")
  return()
endif()

# add_fuzz_target(<name> TEST <ctest name> DICT <file> CORPUS <folder>
#                 SOURCES <files...> DEPENDS <headers...> [QT_CORE])
# builds <build>/<name>, and a 10-second CTest run that keeps what it learns
# in <build>/<name>_corpus and only reads the committed seeds.
function(add_fuzz_target name)
  cmake_parse_arguments(FUZZ "QT_CORE" "TEST;DICT;CORPUS" "SOURCES;DEPENDS" ${ARGN})
  set(binary ${CMAKE_BINARY_DIR}/${name})
  set(flags -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${CMAKE_CURRENT_SOURCE_DIR}/src)
  set(libraries)
  if(FUZZ_QT_CORE)
    # Qt is built to be linked into position-independent code only.
    list(APPEND flags -fPIC
         "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>"
         "-D$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_DEFINITIONS>,$<SEMICOLON>-D>")
    list(APPEND libraries $<TARGET_FILE:Qt6::Core>)
  endif()
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${FUZZ_CLANGXX} ${flags} ${FUZZ_SOURCES} ${libraries} -o ${binary}
    DEPENDS ${FUZZ_SOURCES} ${FUZZ_DEPENDS}
    COMMENT "Building the fuzz target ${name} with clang++"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${binary})

  set(work ${CMAKE_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${FUZZ_TEST}
    COMMAND ${binary} -max_total_time=10 -timeout=10 -rss_limit_mb=2048
            -dict=${FUZZ_DICT} -artifact_prefix=${CMAKE_BINARY_DIR}/${name}-
            ${work} ${FUZZ_CORPUS})
  set_tests_properties(${FUZZ_TEST} PROPERTIES TIMEOUT 120)
endfunction()

add_fuzz_target(link_fuzz TEST LinkFuzz
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/link.dict
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/link_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/serial/link_model.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/serial/link_model.h)

add_fuzz_target(remote_command_fuzz TEST RemoteCommandFuzz QT_CORE
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/remote-command.dict
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/remote-command-corpus
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/remote_command_fuzz.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/src/remote/remote_command.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/remote/remote_command.h)
