if(TESSALINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# tessaline_fuzz_target(name source...): a libFuzzer executable, built with clang
# in the fuzz preset only.
function(tessaline_fuzz_target name)
  if(TESSALINE_FUZZ)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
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

# In the fuzz build every library is instrumented for coverage, so libFuzzer
# is guided through the readers that live in the engine library.
if(TESSALINE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
