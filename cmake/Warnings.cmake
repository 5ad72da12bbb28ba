# Warning flags for the project's own targets (not for third-party code).
add_library(quarn_warnings INTERFACE)
target_compile_options(quarn_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${QUARN_WERROR}>:-Werror>
  # GCC 12 reports impossible overlaps inside std::string copies under optimisation and the
  # sanitizers (a known false positive of -Wrestrict); the checks it makes add nothing here.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
