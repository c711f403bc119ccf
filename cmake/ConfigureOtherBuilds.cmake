# cmake -DSOURCE=<tree> -DSCRATCH=<folder> -P ConfigureOtherBuilds.cmake
# Writes the build files of the benchmark build and the fuzz build (clang) as `make bench`
# and `make fuzz` do, without compiling: a CMake mistake that only those builds meet (a test
# program added where the tests are off) fails here instead of at the next `make bench`.
foreach(required SOURCE SCRATCH)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "ConfigureOtherBuilds.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
set(builds bench fuzz)
set(bench_options -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=ON)
set(bench_compilers "")
set(fuzz_options -DQUARNEL_FUZZ=ON -DQUARNEL_SANITIZE=ON -DQUARNEL_TESTS=OFF)
set(fuzz_compilers -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
set(failed "")
foreach(build IN LISTS builds)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH}/${build} -G Ninja ${${build}_compilers}
                          ${${build}_options}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message("---- the ${build} build's configuration failed:\n${output}")
    list(APPEND failed ${build})
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
if(failed)
  message(FATAL_ERROR "these builds cannot be configured: ${failed}")
endif()
message("the bench and fuzz builds configure")
