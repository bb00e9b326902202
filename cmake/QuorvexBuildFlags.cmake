# Warning flags for our own sources (JUCE's module sources keep their own settings).
add_library(quorvex_warnings INTERFACE)
target_compile_options(quorvex_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)

if(QUORVEX_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # What ctest sets for every test of this build: UBSan ends the process at its first
    # report (it would print and go on, and the test pass), except for the one known JUCE
    # fault that the suppressions file silences. Suppressions act only on checks that can
    # recover, so the checks stay recoverable in the build and halting is chosen here.
    set(QUORVEX_SANITIZER_TEST_ENVIRONMENT
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/ubsan-suppressions.txt")
elseif(QUORVEX_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT QUORVEX_SANITIZER STREQUAL "")
    message(FATAL_ERROR "QUORVEX_SANITIZER must be address, thread or empty")
endif()

# How many times longer than a Release build the tests may wait for anything (every deadline
# of the tests, and ctest's time limit per test): a sanitizer build runs several times slower.
if(QUORVEX_SANITIZER STREQUAL "")
    set(QUORVEX_TEST_DEADLINE_SCALE 1)
else()
    set(QUORVEX_TEST_DEADLINE_SCALE 4)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Code that links the shared-code library sees the JUCE modules with exactly the
# library's include paths and settings, without compiling the modules again.
function(quorvex_use_shared_code target)
    target_link_libraries(${target} PRIVATE Quorvex quorvex_warnings)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Quorvex,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Quorvex,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:Quorvex,COMPILE_OPTIONS>)
endfunction()
