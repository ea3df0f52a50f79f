# What lets the compiler cache (cmake/compiler-launcher.sh) serve a clone in
# any folder. Debug info names the source root ".", so objects do not depend
# on where the clone lives. Clang stamps a precompiled header with the times of
# the headers it read, and a cached one restored into another build would be
# refused as out of date: it is made without them.
add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
