# What lets the compiler cache (cmake/compiler-launcher.sh) serve a clone in
# any folder. Debug info names the source root ".", so objects do not depend
# on where the clone lives. Only gcc builds use precompiled headers (see
# engine/CMakeLists.txt).
add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
