# The host's fuzz targets (libFuzzer). The host builds with g++, so each
# target is compiled on its own with clang++ when clang++ is there, from the
# plain source it tests (and Qt Core where that source uses it).
#
#   ctest -R LinkFuzz                 a 10-second run from the committed seeds
#   ctest -R RemoteCommandFuzz
#   bench/fuzz-link [secs]            long runs (see bench/README.md)
#   bench/fuzz-remote-command [secs]

# Without clang++ or libFuzzer's runtime the targets cannot be built; their
# tests are then registered to fail and say what to install, so the fuzz runs
# never drop out of CTest unnoticed.
set(FUZZ_TESTS LinkFuzz RemoteCommandFuzz)
set(FUZZ_CLANG_FLAGS "" CACHE STRING "Extra flags for every clang++ fuzz build (e.g. -resource-dir=<dir>)")
separate_arguments(fuzz_extra_flags UNIX_COMMAND "${FUZZ_CLANG_FLAGS}")

function(fuzz_tests_fail)
  string(JOIN "" reason ${ARGN})
  set(script ${CMAKE_BINARY_DIR}/fuzz_missing.cmake)
  file(WRITE ${script} "message(FATAL_ERROR [==[${reason}]==])\n")
  foreach(test IN LISTS FUZZ_TESTS)
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -P ${script})
  endforeach()
  message(WARNING "${reason}")
endfunction()

find_program(FUZZ_CLANGXX NAMES clang++ clang++-14)
if(NOT FUZZ_CLANGXX)
  fuzz_tests_fail("The fuzz targets are not built: clang++ was not found. "
                  "Install the packages clang and libclang-rt-14-dev (./setup.sh does), then configure again.")
  return()
endif()
# libFuzzer's runtime comes in its own package (libclang-rt-*-dev). Only a
# yes is kept: a folder configured before the runtime was installed looks
# again at its next configure.
if(NOT FUZZ_SUPPORTED)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz_probe)
  file(WRITE ${probe}.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(
    COMMAND ${FUZZ_CLANGXX} ${fuzz_extra_flags} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
    RESULT_VARIABLE probe_result OUTPUT_VARIABLE probe_output ERROR_VARIABLE probe_output)
  if(probe_result EQUAL 0)
    set(FUZZ_SUPPORTED ON CACHE INTERNAL "clang++ builds libFuzzer targets")
  else()
    unset(FUZZ_SUPPORTED CACHE)
    # The first line that names what is missing (the runtime's library), else the first error.
    string(REGEX MATCH "[^\n]*cannot find[^\n]*" probe_error "${probe_output}")
    if(NOT probe_error)
      string(REGEX MATCH "[^\n]*error[^\n]*" probe_error "${probe_output}")
    endif()
    fuzz_tests_fail("The fuzz targets are not built: ${FUZZ_CLANGXX} cannot link a libFuzzer target "
                    "(${probe_error}). Install the package libclang-rt-14-dev (./setup.sh does), then configure again.")
    return()
  endif()
endif()

# add_fuzz_target(<name> TEST <ctest name> DICT <file> CORPUS <folder>
#                 SOURCES <files...> DEPENDS <headers...> [QT_CORE])
# builds <build>/<name>, and a 10-second CTest run that keeps what it learns
# in <build>/<name>_corpus and only reads the committed seeds.
function(add_fuzz_target name)
  cmake_parse_arguments(FUZZ "QT_CORE" "TEST;DICT;CORPUS" "SOURCES;DEPENDS" ${ARGN})
  set(binary ${CMAKE_BINARY_DIR}/${name})
  set(flags ${fuzz_extra_flags} -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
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
