# Shared build rules: warnings, sanitizer variants, and helpers that let each
# folder add its library, tests and benchmarks in a line or two.

set(TESS_SANITIZE "" CACHE STRING "Sanitizer variant: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
set_property(CACHE TESS_SANITIZE PROPERTY STRINGS "" address thread)

if(TESS_SANITIZE STREQUAL "address")
  set(_tess_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(TESS_SANITIZE STREQUAL "thread")
  set(_tess_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TESS_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown TESS_SANITIZE value '${TESS_SANITIZE}'")
endif()
if(_tess_san_flags)
  add_compile_options(${_tess_san_flags})
  add_link_options(${_tess_san_flags})
endif()

set(TESS_WARNINGS -Wall -Wextra)

# How much debug information the objects carry. "full" is what the build type
# gives; "lines" (-g1) keeps function names and line tables, which is all a
# sanitizer's report or a crash's backtrace reads, without the type and local
# variable records that make up most of it. Every test program links its
# libraries' debug information again, so it costs in each link as well.
set(TESS_DEBUG_INFO full CACHE STRING "Debug information: 'full' (the build type's) or 'lines' (function names and line tables)")
set_property(CACHE TESS_DEBUG_INFO PROPERTY STRINGS full lines)
if(TESS_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(NOT TESS_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "Unknown TESS_DEBUG_INFO value '${TESS_DEBUG_INFO}'")
endif()

# The linker: lld (Debian package lld) where the compiler driver takes it.
# Most of a build's link time goes to the test programs, each linking our
# static libraries with their debug information; lld reads them several times
# faster than the default one. Empty keeps the toolchain's default.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TESS_HAVE_LLD)
if(TESS_HAVE_LLD)
  set(_tess_linker_default lld)
else()
  set(_tess_linker_default "")
endif()
set(TESS_LINKER "${_tess_linker_default}" CACHE STRING "Linker for -fuse-ld= (lld, gold, bfd), or empty for the default")
if(TESS_LINKER)
  add_link_options(-fuse-ld=${TESS_LINKER})
endif()

# tess_library(<name> [FOLDERS ...] [LIBS ...]) : one static library from every
# source in the calling folder and in the given subfolders (its rooms), linking
# LIBS publicly. Sources are globbed so that adding a file needs no edit here;
# a folder with no sources yet is an interface target. Each room is an include
# directory of its own, so a file moved between rooms keeps its include lines.
function(tess_library name)
  cmake_parse_arguments(L "" "" "FOLDERS;LIBS" ${ARGN})
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(_room ${L_FOLDERS})
    list(APPEND _dirs ${CMAKE_CURRENT_SOURCE_DIR}/${_room})
  endforeach()
  set(_src "")
  set(_hdr "")
  foreach(_dir ${_dirs})
    file(GLOB _dir_src CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.c)
    file(GLOB _dir_hdr CONFIGURE_DEPENDS ${_dir}/*.h)
    list(APPEND _src ${_dir_src})
    list(APPEND _hdr ${_dir_hdr})
  endforeach()
  if(NOT _src)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_dirs})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${_src} ${_hdr})
  target_include_directories(${name} PUBLIC ${_dirs})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  target_compile_options(${name} PRIVATE ${TESS_WARNINGS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
endfunction()

# Precompiled headers for the tests: nearly every test includes <QtTest>, which
# brings all of QtCore, and parsing it again is a large part of compiling each
# of a hundred tests. A compiler cache cannot cache their users, so they are
# off by default under one.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(_tess_pch_default OFF)
else()
  set(_tess_pch_default ON)
endif()
option(TESS_PCH "Precompile <QtTest> for the tests" ${_tess_pch_default})

# _tess_test_pch(<holder> <libs...>) : the target that builds one precompiled
# header for the tests linking <libs>, made on first use. It links what they
# link, so it sees the definitions they see (the window's Qt modules change
# what <QtTest> holds); its own source is empty. CMake compiles its users with
# -Winvalid-pch, so a test whose definitions do not fit shows as a warning.
function(_tess_test_pch holder)
  if(TARGET ${holder})
    return()
  endif()
  set(_src ${CMAKE_BINARY_DIR}/${holder}/${holder}.cpp)
  file(CONFIGURE OUTPUT ${_src} CONTENT "// The tests' precompiled header.\n")
  add_library(${holder} OBJECT ${_src})
  target_link_libraries(${holder} PRIVATE ${ARGN})
  target_compile_options(${holder} PRIVATE ${TESS_WARNINGS})
  target_precompile_headers(${holder} PRIVATE <QtTest> <algorithm> <atomic> <chrono> <cstdint> <cstdio>
                            <cstring> <functional> <memory> <mutex> <string> <thread> <vector>)
endfunction()

# tess_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# A Qt Test executable registered with CTest. Label "threads" also runs it in
# the ThreadSanitizer build; "root" marks tests that need root and skip without.
function(tess_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tess_testsupport tess_capturehelper_fortests ${T_LIBS} Qt5::Test)
  target_compile_options(${name} PRIVATE ${TESS_WARNINGS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(TESS_PCH)
    if("tess_ui" IN_LIST T_LIBS)
      _tess_test_pch(tess_testpch_ui tess_testsupport tess_ui Qt5::Test)
      target_precompile_headers(${name} REUSE_FROM tess_testpch_ui)
    else()
      _tess_test_pch(tess_testpch tess_testsupport Qt5::Test)
      target_precompile_headers(${name} REUSE_FROM tess_testpch)
    endif()
    # Qt's generated file of a test is mostly empty (the test includes its
    # own moc output): loading the header would cost it many times its compile.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Each test gets a home of its own: the window's files (snapshot, labels,
  # settings) live there, and tests running side by side must not share them.
  # Beside it a runtime folder of its own, owner-only as Qt requires: the
  # window's single-instance socket lives there, so a test takes neither the
  # wake-up socket of a program running on the desktop nor another test's.
  # No test reaches the machine's own D-Bus: those that need avahi start a
  # bus of their own and point this variable at it.
  set(_home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(_runtime ${CMAKE_BINARY_DIR}/test-runtime/${name})
  file(MAKE_DIRECTORY ${_home} ${_runtime})
  file(CHMOD ${_runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(_isolation "HOME=${_home};XDG_RUNTIME_DIR=${_runtime};XDG_DATA_HOME=${_home}/.local/share;XDG_CONFIG_HOME=${_home}/.config;XDG_CACHE_HOME=${_home}/.cache;DBUS_SYSTEM_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/test-home/no-system-bus")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    SKIP_RETURN_CODE 77
    ENVIRONMENT "${_isolation};QT_QPA_PLATFORM=offscreen;TESS_SOURCE_DIR=${PROJECT_SOURCE_DIR};TESS_BINARY_DIR=${CMAKE_BINARY_DIR};TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1;UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # The ThreadSanitizer build runs only these, so it builds only these (and
  # what they need): its build preset names this target.
  if("threads" IN_LIST T_LABELS)
    if(NOT TARGET tess_thread_tests)
      add_custom_target(tess_thread_tests)
    endif()
    add_dependencies(tess_thread_tests ${name})
  endif()
  # Network tests make namespaces, veth pairs and timed exchanges; run one at
  # a time so that neither the others' interfaces nor their load gets in.
  if("root" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# tess_bench(<name> SOURCES ... [LIBS ...]) : a benchmark program, built by the
# 'bench' target, never registered as a test.
function(tess_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  # Like the tests, benchmarks live apart from bin/ and its capture helper.
  if(TARGET tess_capturehelper_fortests)
    target_link_libraries(${name} PRIVATE tess_capturehelper_fortests)
  endif()
  target_compile_options(${name} PRIVATE ${TESS_WARNINGS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(NOT TARGET bench)
    add_custom_target(bench)
  endif()
  add_dependencies(bench ${name})
endfunction()

# tess_fuzz(<name> [SEEDS file] [MAX_LEN n] ARGS ...) : the libFuzzer run of
# <name>.cpp in this folder, built apart with clang by
# tests/support/run_libfuzzer.sh (ARGS: -I folders and the .c/.cpp sources it
# needs). Once per CI run, in the plain build only; label "fuzz".
set(TESS_FUZZ_SECONDS 15 CACHE STRING "How long each fuzzer runs as a test, in seconds")
function(tess_fuzz name)
  cmake_parse_arguments(F "" "SEEDS;MAX_LEN" "ARGS" ${ARGN})
  if(NOT TESS_SANITIZE STREQUAL "")
    return()
  endif()
  if(NOT F_SEEDS)
    set(F_SEEDS -)
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 0)
  endif()
  add_test(NAME ${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/run_libfuzzer.sh ${CMAKE_BINARY_DIR}/${name}
                   ${TESS_FUZZ_SECONDS} ${F_MAX_LEN} ${F_SEEDS} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${F_ARGS})
  # The clang build takes up to half a minute on a loaded machine.
  math(EXPR _timeout "${TESS_FUZZ_SECONDS} + 105")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${_timeout} SKIP_RETURN_CODE 77 LABELS fuzz)
endfunction()
