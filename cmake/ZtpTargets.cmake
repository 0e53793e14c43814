# Helpers to declare the project's libraries, tests, benchmarks and fuzzers.

# ztp_library(name SOURCES ... [DEPS ...])
# One static library per folder; the include root is the source root, so code
# includes "engine/foundation/kesp_string.h".
function(ztp_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A library whose folder has no sources yet still links.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(ARG_SOURCES ${empty})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  ztp_unity(${name})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/game/" OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    _ztp_library_pch(${name})
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# GCC 12 reports std::string's inlined copies past the end when they come
# from a precompiled header or are compiled at -O1 (known false
# -Warray-bounds and -Wstringop-overflow); clang's checks stay on.
set(ZTP_GCC_STRING_QUIET $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow>)

# _ztp_pch_target(target header): the object library that builds a shared
# precompiled header for others to reuse. SDL's flags define _REENTRANT for
# most sources; a header built without it would be refused for those, so
# every source that reuses one defines it.
function(_ztp_pch_target target header)
  set(source ${CMAKE_BINARY_DIR}/${target}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Builds a shared precompiled header.\n")
  endif()
  add_library(${target} OBJECT ${source})
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_precompile_headers(${target} PRIVATE ${header})
endfunction()

# The precompiled standard headers (cmake/library_pch.h) that the libraries
# and fuzz targets share: the game's sources include the world's headers and
# most of the standard library, and parsing it was a third of their compile
# time with GCC. GCC takes about half a second a source to load the header,
# so under GCC only the game's libraries use it; clang reads only what a
# source uses (the engine's sources: about a quarter less on eight cores, no
# loss on two; the fuzz targets' about a third less).
function(_ztp_library_pch target)
  if(NOT TARGET ztp_library_pch)
    _ztp_pch_target(ztp_library_pch ${PROJECT_SOURCE_DIR}/cmake/library_pch.h)
    target_compile_options(ztp_library_pch PRIVATE ${ZTP_GCC_STRING_QUIET})
  endif()
  target_precompile_headers(${target} REUSE_FROM ztp_library_pch)
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_compile_options(${target} PRIVATE ${ZTP_GCC_STRING_QUIET})
endfunction()

# ztp_unity(target): the target's sources compile in batches of up to eight
# (the library's headers and the templates they share are parsed and made
# once a batch, not once a source), in the normal, sanitized and player's
# builds alike. So a name a source keeps for itself (anonymous namespace,
# static, a constant, a type or alias) must be unique in its library or
# program, a `using namespace` or `#define` must end with its source, and a
# source that must compile alone sets SKIP_UNITY_BUILD_INCLUSION.
# ZTP_UNITY_LIBRARIES=OFF compiles every source on its own.
option(ZTP_UNITY_LIBRARIES "Compile each library's, tool's and benchmark's sources together" ON)
function(ztp_unity target)
  if(ZTP_UNITY_LIBRARIES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes the included sources for headers and would warn of every
    # class that holds a type of another source's anonymous namespace.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# ztp_test(name LABEL label [TIMEOUT seconds] [STANDALONE] SOURCES ... [DEPS ...])
# Test sources whose cases CTest discovers one by one. Every folder of one
# label builds into one program, tests/<label>/ztp_<label>_tests (far fewer
# links): `name` is an object library, so target_compile_definitions,
# target_include_directories and add_dependencies on it still work. A source
# listed by two folders of a label is compiled once. STANDALONE keeps a
# program of its own, for tests that replace library symbols or set up the
# whole process for every case.
function(ztp_test name)
  cmake_parse_arguments(ARG "STANDALONE" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  _ztp_test_pch()
  if(ARG_STANDALONE)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_precompile_headers(${name} REUSE_FROM ztp_test_pch)
    target_compile_definitions(${name} PRIVATE _REENTRANT)
    _ztp_test_optimisation(${name})
    _ztp_test_unity(${name})
    _ztp_test_program_support(${name})
    _ztp_discover_tests(${name} ${ARG_LABEL} "${ARG_TIMEOUT}" ${CMAKE_CURRENT_BINARY_DIR})
    return()
  endif()
  get_property(seen GLOBAL PROPERTY ZTP_TEST_SOURCES_${ARG_LABEL})
  set(sources)
  foreach(source ${ARG_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    if(NOT source IN_LIST seen)
      list(APPEND sources ${source})
      set_property(GLOBAL APPEND PROPERTY ZTP_TEST_SOURCES_${ARG_LABEL} ${source})
    endif()
  endforeach()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} GTest::gtest)
  target_precompile_headers(${name} REUSE_FROM ztp_test_pch)
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  _ztp_test_optimisation(${name})
  _ztp_test_unity(${name})
  get_property(labels GLOBAL PROPERTY ZTP_TEST_LABELS)
  if(NOT ARG_LABEL IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY ZTP_TEST_LABELS ${ARG_LABEL})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZTP_TEST_PARTS_${ARG_LABEL} ${name})
  # The program's limit per case: the largest its folders ask, or none when
  # one folder asks none.
  get_property(timeout GLOBAL PROPERTY ZTP_TEST_TIMEOUT_${ARG_LABEL})
  if(NOT ARG_TIMEOUT OR timeout STREQUAL "none")
    set(timeout none)
  elseif(NOT timeout OR ARG_TIMEOUT GREATER timeout)
    set(timeout ${ARG_TIMEOUT})
  endif()
  set_property(GLOBAL PROPERTY ZTP_TEST_TIMEOUT_${ARG_LABEL} ${timeout})
endfunction()

# What every test program links besides its cases: a stack print on a crash,
# or under the sanitizers the libraries they must keep and the early mapping
# of the data the leak check reads.
function(_ztp_test_program_support program)
  if(ZTP_SANITIZE OR ZTP_FUZZ)
    set(support ${PROJECT_SOURCE_DIR}/tests/support/sanitize_keep_libraries.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/sanitize_prefault.cpp)
    target_sources(${program} PRIVATE ${support})
    # Each its own object: the one replaces a C library function that the
    # other's headers declare.
    set_source_files_properties(${support} TARGET_DIRECTORY ${program} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  else()
    target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/crash_trace.cpp)
    target_link_libraries(${program} PRIVATE ${CMAKE_DL_LIBS})
  endif()
endfunction()

# The precompiled header every test source shares (tests/support/test_pch.h):
# GoogleTest alone is most of a test source's compile time.
function(_ztp_test_pch)
  if(TARGET ztp_test_pch)
    return()
  endif()
  _ztp_pch_target(ztp_test_pch ${PROJECT_SOURCE_DIR}/tests/support/test_pch.h)
  target_link_libraries(ztp_test_pch PUBLIC GTest::gtest)
  _ztp_test_optimisation(ztp_test_pch)
endfunction()

# Test sources compile at -O0 in the optimised builds: a third less compile
# time with GCC, half with clang's sanitizers (the optimiser's work on the
# instrumented code), and every check kept. The code under test is in the
# libraries, at the build's level (-O2, or -O1 under the sanitizers); the
# library and tool sources a test compiles itself stay at -O1. The float flags
# that every target gets keep each result the same.
function(_ztp_test_optimisation target)
  if(ZTP_TSAN)
    return()
  endif()
  set(optimised $<CONFIG:RelWithDebInfo,Release>)
  # The -O1 sources below need GCC's string warnings quieted.
  target_compile_options(${target} PRIVATE $<${optimised}:-O0 ${ZTP_GCC_STRING_QUIET}>)
  if(ZTP_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The libraries carry the fuzzers' coverage; no fuzzer runs a test's own
    # code, so it goes without (a fifth less compile time per test source).
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(NOT target STREQUAL "ztp_test_pch")
    _ztp_sources_outside_tests(${target} sources)
    # The shared header is built at -O0, so these go without it.
    set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS $<${optimised}:-O1>)
    set_property(SOURCE ${sources} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# The library and tool sources a test target compiles itself (those outside
# tests/), as absolute paths.
function(_ztp_sources_outside_tests target out)
  get_target_property(sources ${target} SOURCES)
  set(outside)
  foreach(source ${sources})
    get_filename_component(source ${source} ABSOLUTE)
    if(NOT source MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
      list(APPEND outside ${source})
    endif()
  endforeach()
  set(${out} ${outside} PARENT_SCOPE)
endfunction()

# A folder's test sources compile as one source (up to eight at a time): the
# templates they share (GoogleTest's checks, the containers) are made once,
# not once per file. ZTP_UNITY_TESTS=OFF compiles them one by one.
option(ZTP_UNITY_TESTS "Compile each test folder's sources together" ON)
function(_ztp_test_unity target)
  if(ZTP_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes the included sources for headers and would warn of every
    # fixture in an anonymous namespace.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # Library and tool sources a test compiles itself stay on their own.
    _ztp_sources_outside_tests(${target} sources)
    set_property(SOURCE ${sources} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# Discovers a program's cases, named with the label first
# ("platform:PlatformVfs.Joining") so both `ctest -L platform` and
# `ctest -R platform` select an area.
function(_ztp_discover_tests program label timeout folder)
  set(timeout_property "")
  if(timeout AND NOT timeout STREQUAL "none")
    set(timeout_property TIMEOUT ${timeout})
  endif()
  set(env "")
  if(ZTP_SANITIZE OR ZTP_FUZZ)
    # Leak detection stays on; only the system libraries' own leaks listed
    # in the file are suppressed.
    set(env
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions.txt:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  if(ZTP_SANITIZE AND ZTP_PYTHON)
    _ztp_discover_grouped_tests(${program} ${label} "${timeout}" ${folder} ${env})
    return()
  endif()
  if(env)
    set(env ENVIRONMENT "${env}")
  endif()
  gtest_discover_tests(${program}
    TEST_PREFIX "${label}:"
    WORKING_DIRECTORY ${folder}
    PROPERTIES LABELS "${label}" ${env} ${timeout_property}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# The sanitized build's cases, discovered when ctest runs (as above) by
# cmake/grouped_tests.py: given the normal build's case times
# (ZTP_CASE_COSTS, its Testing/Temporary/CTestCostData.txt, which
# scripts/test passes), a suite's short cases run a few seconds of them to a
# process, since a sanitized process costs a tenth of a second or more to
# start and end; the others, and every case without a time, run alone.
find_program(ZTP_PYTHON python3)
function(_ztp_discover_grouped_tests program label timeout folder)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_grouped_tests.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_grouped_include.cmake)
  set(args --program $<TARGET_FILE:${program}> --label ${label} --folder ${folder} --out ${list_file})
  foreach(pair ${ARGN})
    list(APPEND args --env ${pair})
  endforeach()
  if(timeout AND NOT timeout STREQUAL "none")
    list(APPEND args --timeout ${timeout})
  endif()
  list(JOIN args "\" \"" quoted)
  file(GENERATE OUTPUT ${include_file} CONTENT
    "execute_process(COMMAND \"${ZTP_PYTHON}\" \"${PROJECT_SOURCE_DIR}/cmake/grouped_tests.py\" \"${quoted}\"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR \"The cases of ${program} could not be listed: \${errors}\")
endif()
include(\"${list_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# ztp_test_programs(): links each label's program from its folders' objects;
# called once, after every test folder.
function(ztp_test_programs)
  get_property(labels GLOBAL PROPERTY ZTP_TEST_LABELS)
  foreach(label ${labels})
    get_property(parts GLOBAL PROPERTY ZTP_TEST_PARTS_${label})
    get_property(timeout GLOBAL PROPERTY ZTP_TEST_TIMEOUT_${label})
    set(program ztp_${label}_tests)
    set(folder ${CMAKE_BINARY_DIR}/tests/${label})
    set(main ${CMAKE_BINARY_DIR}/tests/${label}_main.cpp)
    if(NOT EXISTS ${main})
      file(WRITE ${main} "// The cases come from the folders' objects; gtest_main runs them.\n")
    endif()
    add_executable(${program} ${main})
    target_link_libraries(${program} PRIVATE ${parts} GTest::gtest GTest::gtest_main)
    _ztp_test_program_support(${program})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
    _ztp_discover_tests(${program} ${label} "${timeout}" ${folder})
  endforeach()
endfunction()

# ztp_bench(name SOURCES ... [DEPS ...])
function(ztp_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  ztp_unity(${name})
  # The libraries' precompiled standard headers: the benchmarks include the
  # game's widest headers, and with a batch a program the header's load is
  # paid once (a third less compile time under GCC). GCC 12 then also reports
  # std::string's inlined moves as reading past the end (a known false
  # -Wstringop-overread, like the ones ZTP_GCC_STRING_QUIET quiets).
  _ztp_library_pch(${name})
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overread>)
endfunction()

# ztp_fuzzer(name SOURCES ... [DEPS ...])
function(ztp_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  _ztp_library_pch(${name})
endfunction()

# ztp_add_subdirs([BINARY_SUFFIX suffix])
# Adds every sub-folder of the current folder that has a CMakeLists.txt. With
# BINARY_SUFFIX, folder NAME builds in NAME<suffix>, which leaves the path NAME
# free for an executable of the same name.
function(ztp_add_subdirs)
  cmake_parse_arguments(ARG "" "BINARY_SUFFIX" "" ${ARGN})
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      if(ARG_BINARY_SUFFIX)
        get_filename_component(name ${dir} NAME)
        add_subdirectory(${dir} ${CMAKE_CURRENT_BINARY_DIR}/${name}${ARG_BINARY_SUFFIX})
      else()
        add_subdirectory(${dir})
      endif()
    endif()
  endforeach()
endfunction()
