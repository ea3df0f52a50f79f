# The engine must give the same bits natively and in WebAssembly: no fused
# multiply-add contraction, no fast-math, no host-specific instruction sets.
add_compile_options(-ffp-contract=off -fno-fast-math -fno-finite-math-only)
add_compile_options(-Wall -Wextra)
