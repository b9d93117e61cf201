# Build conventions shared by every target of the tree.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Every static library ends up inside a shared module, and each module keeps its own
# copy of the core library: compile position independent with hidden symbols, so only
# the entry points a module marks for export leave it.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Deliverables: programs and renderer modules in bin/, the game module in bin/basevy/.
set(KELVANOR_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KELVANOR_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KELVANOR_BIN_DIR})

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)

if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND KELVANOR_SANITIZE)
    # The test build: light optimization keeps the sanitized tests quick.
    add_compile_options(-O1 -g)
endif()

if(KELVANOR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KELVANOR_FUZZ)
    # The fuzzing build: the library and the targets carry libFuzzer's coverage hooks and
    # both sanitizers; only the targets link libFuzzer's own main (fuzz/CMakeLists.txt).
    # Asserts stay on, as in the test build.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzzing build needs clang (configure with CMAKE_CXX_COMPILER=clang++-14)")
    endif()
    add_compile_options(-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# kelvanor_add_library(name SOURCES...): the static library of one subsystem folder.
function(kelvanor_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# kelvanor_add_module(name SOURCES... LIBS...): a shared module without the "lib" prefix,
# loaded at run time with dlopen; it exports only what its code marks with NU_EXPORT.
function(kelvanor_add_module name)
    cmake_parse_arguments(M "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${M_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(M_OUTPUT_DIRECTORY)
        set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIRECTORY})
    endif()
    # The module links its own copy of the core library (its own heap statistics and
    # globals), always carries the statistics export, and refuses unresolved symbols.
    target_link_libraries(${name} PRIVATE ${M_LIBS})
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--undefined=Brannoc_Mem_GetModuleStats)
endfunction()

# kelvanor_add_test_suite(name SOURCES... LIBS...): one GoogleTest executable per subsystem folder.
function(kelvanor_add_test_suite name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE testsupport ${T_LIBS} GTest::gmock GTest::gtest_main)
    # A fatal error in a test shows no box that would wait for a click (ErrorBox.h).
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT KELVANOR_NO_ERROR_BOX=1)
endfunction()
