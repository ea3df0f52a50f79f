# The sanitizer build: everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, where undefined behaviour aborts. With
# TESSALINE_FUZZ (clang only) every library is also instrumented for
# libFuzzer's coverage, so the one build runs the unit tests and guides the
# fuzz targets through the readers that live in the libraries.
if(TESSALINE_SANITIZE OR TESSALINE_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TESSALINE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# tessaline_fuzz_target(name source...): a libFuzzer executable, built only
# when TESSALINE_FUZZ is on.
function(tessaline_fuzz_target name)
  if(TESSALINE_FUZZ)
    add_executable(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${TESSALINE_FUZZ_LINK})
    set_property(GLOBAL APPEND PROPERTY TESSALINE_FUZZ_TARGETS ${name})
  endif()
endfunction()

# tessaline_fuzz_each(link source...): one fuzz target per source file, named
# after it and linked with `link`.
function(tessaline_fuzz_each link)
  set(TESSALINE_FUZZ_LINK ${link})
  foreach(f IN LISTS ARGN)
    get_filename_component(name ${f} NAME_WE)
    tessaline_fuzz_target(${name} ${f})
  endforeach()
endfunction()
