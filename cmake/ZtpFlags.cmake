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

if(ZTP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
