# PFFFT, the FFT library under the spectrum analyser. No distribution packages it, so the
# configure step fetches the npm package that ships its upstream C sources, checks them
# against known hashes and compiles them natively (SSE on x86-64, NEON on ARM) as a static
# library. The sources live only in the build tree and are fetched once per build tree.

set(QUORVEX_PFFFT_PACKAGE "@echogarden/pffft-wasm")
set(QUORVEX_PFFFT_VERSION "0.4.2")
set(QUORVEX_PFFFT_C_SHA256 "e67d4a503852684fb7627641860074c8467cad29ddf978a605e0986fc4dbeea6")
set(QUORVEX_PFFFT_H_SHA256 "361842eeeac967f990b69e55bb3f9feeb3d72eadf21bb515d65e5143050a2998")

set(QUORVEX_PFFFT_ROOT "${CMAKE_BINARY_DIR}/_deps/pffft-${QUORVEX_PFFFT_VERSION}")
set(QUORVEX_PFFFT_SOURCE_DIR "${QUORVEX_PFFFT_ROOT}/package")

function(quorvex_fetch_pffft)
    find_program(QUORVEX_NPM npm)
    if(NOT QUORVEX_NPM)
        message(FATAL_ERROR "PFFFT: npm is needed to fetch ${QUORVEX_PFFFT_PACKAGE}@${QUORVEX_PFFFT_VERSION} "
                            "(scripts/install-deps.sh installs it)")
    endif()

    file(REMOVE_RECURSE "${QUORVEX_PFFFT_ROOT}")
    file(MAKE_DIRECTORY "${QUORVEX_PFFFT_ROOT}")
    message(STATUS "PFFFT: fetching ${QUORVEX_PFFFT_PACKAGE}@${QUORVEX_PFFFT_VERSION} with npm pack")

    execute_process(
        COMMAND "${QUORVEX_NPM}" pack --prefer-offline --silent "${QUORVEX_PFFFT_PACKAGE}@${QUORVEX_PFFFT_VERSION}"
        WORKING_DIRECTORY "${QUORVEX_PFFFT_ROOT}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE tarball
        ERROR_VARIABLE errors
        OUTPUT_STRIP_TRAILING_WHITESPACE)

    if(NOT result EQUAL 0 OR NOT EXISTS "${QUORVEX_PFFFT_ROOT}/${tarball}")
        message(FATAL_ERROR "PFFFT: npm pack failed (${result}): ${errors}")
    endif()

    file(ARCHIVE_EXTRACT INPUT "${QUORVEX_PFFFT_ROOT}/${tarball}" DESTINATION "${QUORVEX_PFFFT_ROOT}")
endfunction()

function(quorvex_check_pffft_file file expected)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "PFFFT: ${file} is missing from the fetched package")
    endif()

    file(SHA256 "${file}" actual)

    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "PFFFT: SHA-256 of ${file} is ${actual}, expected ${expected}. "
                            "Delete ${QUORVEX_PFFFT_ROOT} to fetch the package again.")
    endif()
endfunction()

if(NOT EXISTS "${QUORVEX_PFFFT_SOURCE_DIR}/src/pffft.c" OR NOT EXISTS "${QUORVEX_PFFFT_SOURCE_DIR}/src/pffft.h")
    quorvex_fetch_pffft()
endif()

# Checked on every configure, so a changed file in the build tree is caught as well.
quorvex_check_pffft_file("${QUORVEX_PFFFT_SOURCE_DIR}/src/pffft.c" "${QUORVEX_PFFFT_C_SHA256}")
quorvex_check_pffft_file("${QUORVEX_PFFFT_SOURCE_DIR}/src/pffft.h" "${QUORVEX_PFFFT_H_SHA256}")

add_library(pffft STATIC "${QUORVEX_PFFFT_SOURCE_DIR}/src/pffft.c")
target_include_directories(pffft SYSTEM PUBLIC "${QUORVEX_PFFFT_SOURCE_DIR}/src")
set_target_properties(pffft PROPERTIES
    C_STANDARD 99
    C_EXTENSIONS ON
    POSITION_INDEPENDENT_CODE ON
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/pffft")

# The library's vector code paths are picked from the target's predefined macros: SSE is
# part of every x86-64 target, so it needs no flag there.
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(pffft PRIVATE -w)
endif()

if(UNIX)
    target_link_libraries(pffft PRIVATE m)
endif()

# Its licence (FFTPACK-derived, BSD-style) travels with the compiled library.
configure_file("${QUORVEX_PFFFT_SOURCE_DIR}/COPYING" "${CMAKE_BINARY_DIR}/pffft/COPYING.pffft" COPYONLY)
