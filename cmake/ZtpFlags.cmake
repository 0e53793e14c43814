# Flags for every target. Recordings replay bit for bit on every machine and
# build, so floating point must follow the source exactly: no contraction into
# FMA, no fast-math, no host-specific instruction sets.
add_compile_options(
  -ffp-contract=off
  -fno-fast-math
  -fsigned-char
  -Wall
  -Wextra
  -Wdouble-promotion
  -Wno-unused-parameter
)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
# GCC collects its own garbage once its heap passes a size it takes from the
# machine's memory (128 MB here), and again at each growth by that share:
# our unity batches pass it, and a collection walks the whole heap. Up to
# 1 GB it never collects: 5 % less compile time over a sample of 24 of the
# build's batches (docs/measurements.md), at most a tenth more memory.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()

if(ZTP_SANITIZE OR ZTP_TSAN)
  # -O1, as the sanitizers advise: much quicker to compile than -O2, and the
  # float rules above keep every result the same.
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O[23]( |$)" "\\1-O1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
      "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()
if(ZTP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Programs at a fixed address: an instrumented position-independent program
  # spends about a fifth of its start relocating itself, and the tests start
  # thousands of them.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
elseif(ZTP_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Debug information: "lines" (line tables only: readable sanitizer and crash
# stacks, much less to compile and link; the default) or "full" (-g).
set(ZTP_DEBUG_INFO "lines" CACHE STRING "Debug information: lines or full")
set_property(CACHE ZTP_DEBUG_INFO PROPERTY STRINGS lines full)
if(ZTP_DEBUG_INFO STREQUAL "lines")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ztp_lines_flag -gline-tables-only)
  else()
    set(ztp_lines_flag -g1)
  endif()
  foreach(lang C CXX)
    foreach(config RELWITHDEBINFO DEBUG)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1${ztp_lines_flag}\\2" CMAKE_${lang}_FLAGS_${config}
        "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
endif()

# mold links much faster than the default linker; used when installed.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold ZTP_HAVE_MOLD)
if(ZTP_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
