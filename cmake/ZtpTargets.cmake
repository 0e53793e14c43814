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
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# ztp_test(name LABEL label [TIMEOUT seconds] SOURCES ... [DEPS ...])
# A GoogleTest executable whose tests CTest discovers one by one.
function(ztp_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # TIMEOUT seconds: the limit of each discovered test.
  set(timeout "")
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ZTP_SANITIZE OR ZTP_FUZZ)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sanitize_keep_libraries.cpp)
  endif()
  # Test names start with the label ("platform:PlatformVfs.Joining") so both
  # `ctest -L platform` and `ctest -R platform` select an area.
  set(env "")
  if(ZTP_SANITIZE OR ZTP_FUZZ)
    # Leak detection stays on; only the system libraries' own leaks listed
    # in the file are suppressed.
    set(env ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions.txt:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_LABEL}:"
    PROPERTIES LABELS "${ARG_LABEL}" ${env} ${timeout}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# ztp_bench(name SOURCES ... [DEPS ...])
function(ztp_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# ztp_fuzzer(name SOURCES ... [DEPS ...])
function(ztp_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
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
