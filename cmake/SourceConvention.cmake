# tessaline_gather_sources(<prefix> [SKIP <regex>] [SPLIT <regex>])
# Sorts every .cpp below the calling folder by its name, so that a module only
# adds files:
#   foo_test.cpp   -> <prefix>_TESTS
#   foo_bench.cpp  -> <prefix>_BENCHES
#   foo_fuzz.cpp   -> <prefix>_FUZZERS
#   anything else  -> <prefix>_SOURCES, or <prefix>_SPLIT when its path
#                     (relative to the folder) matches SPLIT
# Paths matching SKIP are left out altogether.
function(tessaline_gather_sources prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SKIP;SPLIT" "")
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(group SOURCES TESTS BENCHES FUZZERS SPLIT)
    set(${group} "")
  endforeach()
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
    if(arg_SKIP AND rel MATCHES "${arg_SKIP}")
      continue()
    elseif(rel MATCHES "_test\\.cpp$")
      list(APPEND TESTS ${f})
    elseif(rel MATCHES "_bench\\.cpp$")
      list(APPEND BENCHES ${f})
    elseif(rel MATCHES "_fuzz\\.cpp$")
      list(APPEND FUZZERS ${f})
    elseif(arg_SPLIT AND rel MATCHES "${arg_SPLIT}")
      list(APPEND SPLIT ${f})
    else()
      list(APPEND SOURCES ${f})
    endif()
  endforeach()
  foreach(group SOURCES TESTS BENCHES FUZZERS SPLIT)
    set(${prefix}_${group} "${${group}}" PARENT_SCOPE)
  endforeach()
endfunction()
