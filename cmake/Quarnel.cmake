# Adds every direct child folder of DIR that holds a CMakeLists.txt, in name order.
function(quarnel_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${dir}/${child} AND EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# quarnel_library(<folder> SOURCES ... [DEPS ...])
# One static library per source folder, named quarnel_<folder>; src/ is the include root.
function(quarnel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(quarnel_${name} STATIC ${ARG_SOURCES})
  # Unoptimised game code under the sanitizers made the test suite CPU-bound (reference and
  # decoding cases several times slower); -O1 keeps the checks, frames and debug info. The
  # test programs' own sources, mostly assertions and slow to compile optimised, stay at -O0.
  # Line tables only (-g1): a sanitizer report still names every frame, inlined ones included,
  # by file and line, and GCC skips tracking each local variable's location through the
  # optimised code, a fifth of these compiles.
  if(QUARNEL_SANITIZE)
    target_compile_options(quarnel_${name} PRIVATE "$<$<CONFIG:Debug>:-O1;-g1>")
  endif()
  target_include_directories(quarnel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # The game's sources are compiled in batches of QUARNEL_LIBRARY_UNITY_BATCH too: the
  # headers' parse is paid once a batch, in the sanitizer and the release builds alike. What
  # a source leaves behind (a file-local name, a using-directive, a macro) reaches the next
  # source of its batch, so tools/unity_hygiene.py (CTest entry unity_hygiene) reads the
  # batched libraries for that. The fuzz build keeps its sources apart.
  if(QUARNEL_LIBRARY_UNITY_BATCH GREATER 1 AND NOT QUARNEL_FUZZ)
    set_target_properties(quarnel_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                                     UNITY_BUILD_BATCH_SIZE ${QUARNEL_LIBRARY_UNITY_BATCH})
    # Included into its batch, a source looks to GCC like a header, whose types may not hold
    # the anonymous namespace's; in a source that is the rule (as for the test programs).
    target_compile_options(quarnel_${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(ARG_DEPS)
    target_link_libraries(quarnel_${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUARNEL_LIBRARIES quarnel_${name})
endfunction()

set(QUARNEL_LIBRARY_UNITY_BATCH 10 CACHE STRING "Game sources compiled together in one translation unit (0: each alone)")

# quarnel_unity_hygiene()
# Test builds: the CTest entry unity_hygiene, which reads every unity-batched library's
# sources (listed under <build>/unity-libraries/ when the build files are written, sources
# added later by target_sources included) for what would silently reach another source of a
# batch. Its allow list is tools/unity_hygiene_allow.txt.
function(quarnel_unity_hygiene python)
  get_property(libraries GLOBAL PROPERTY QUARNEL_LIBRARIES)
  set(lists "")
  foreach(library IN LISTS libraries)
    get_target_property(unity ${library} UNITY_BUILD)
    if(unity)
      set(list ${CMAKE_BINARY_DIR}/unity-libraries/${library}.txt)
      file(GENERATE OUTPUT ${list} CONTENT
           "${library}\n$<TARGET_PROPERTY:${library},SOURCE_DIR>\n$<JOIN:$<TARGET_PROPERTY:${library},SOURCES>,\n>\n")
      list(APPEND lists ${list})
    endif()
  endforeach()
  if(lists)
    add_test(NAME unity_hygiene
             COMMAND ${python} ${PROJECT_SOURCE_DIR}/tools/unity_hygiene.py --root ${PROJECT_SOURCE_DIR}
                     --include ${PROJECT_SOURCE_DIR}/src
                     --allow ${PROJECT_SOURCE_DIR}/tools/unity_hygiene_allow.txt ${lists})
    set_tests_properties(unity_hygiene PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# quarnel_seed_test_costs()
# Test builds: CTest starts the entries that took longest last time first, so that on two
# cores no long entry starts at the end and runs alone. A fresh build folder has no last
# time: it starts from tests/ctest_costs.txt (seconds each entry took in a sanitizer build,
# in CTest's own format), which CTest then keeps up to date in the build folder.
function(quarnel_seed_test_costs)
  set(costs ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
  if(NOT EXISTS ${costs})
    configure_file(${PROJECT_SOURCE_DIR}/tests/ctest_costs.txt ${costs} COPYONLY)
  endif()
endfunction()

# quarnel_shared_libraries()
# Test builds: every folder library, whole, in one shared library quarnel_shared that each
# test program links first. The folders call one another, so a program linked from the static
# libraries carries nearly all of the game; sixty of those under the sanitizers fill a disk.
# Linked this way the game's code is on disk once and each program holds only its own cases.
# A test's own definition of a library function still wins (the executable comes first).
function(quarnel_shared_libraries)
  get_property(libraries GLOBAL PROPERTY QUARNEL_LIBRARIES)
  set(empty ${CMAKE_BINARY_DIR}/quarnel_shared.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// The shared test library's code all comes from the folder libraries.\n")
  endif()
  add_library(quarnel_shared SHARED ${empty})
  set(archives "")
  foreach(library IN LISTS libraries)
    list(APPEND archives $<TARGET_FILE:${library}>)
  endforeach()
  target_link_options(quarnel_shared PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive)
  # The sanitizers' static data holds millions of pointers, each a relative relocation: packed,
  # the table shrinks from tens of megabytes to a few, and every test program starts sooner.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QUARNEL_PACK_RELATIVE_RELOCS)
  if(QUARNEL_PACK_RELATIVE_RELOCS)
    target_link_options(quarnel_shared PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
  # Ordinary links after the whole archives: they add nothing of ours but bring the system
  # libraries the folders use, and the build order.
  target_link_libraries(quarnel_shared PRIVATE ${libraries})
endfunction()

# Python: the distribution's interpreter when there is one, where the Debian packages go. A
# version manager's shim found first on PATH costs seconds per start (it runs a shell and
# the manager first), and the tests start Python many hundreds of times. Each variable is
# one a folder looks python3 up into; a shim already cached in one is replaced.
find_program(QUARNEL_DISTRIBUTION_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QUARNEL_DISTRIBUTION_PYTHON3)
  foreach(variable QUARNEL_PYTHON3 QUARNEL_PATH_PYTHON3 QUARNEL_CONSTANTS_PYTHON3 QUARNEL_MESHBLOCK_PYTHON3
                   QUARNEL_BENCH_PYTHON3 Python3_EXECUTABLE)
    if(NOT DEFINED ${variable})
      set(${variable} ${QUARNEL_DISTRIBUTION_PYTHON3} CACHE FILEPATH "python3 interpreter")
    elseif(${variable} MATCHES "/shims/")
      set(${variable} ${QUARNEL_DISTRIBUTION_PYTHON3} CACHE FILEPATH "python3 interpreter" FORCE)
    endif()
  endforeach()
endif()

# Release-mode test entries (label "release") are registered only in optimised builds
# without sanitizers: cases that take tens of seconds under the sanitizers run there.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND NOT QUARNEL_SANITIZE AND NOT QUARNEL_TSAN)
  set(QUARNEL_RELEASE_TESTS ON)
else()
  set(QUARNEL_RELEASE_TESTS OFF)
endif()

set(QUARNEL_TEST_UNITY_BATCH 10 CACHE STRING "Test sources compiled together in one translation unit (0: each alone)")

# quarnel_test(<name> SOURCES ... [LIBS ...] [SHARDS <n>] [RELEASE_ONLY <Suite.Case> ...])
# A GoogleTest executable registered with CTest. By default it is one entry named <name>:
# the whole executable runs in one process, so the sanitizer start-up is paid once per
# executable rather than once per case, and `ctest -j` runs executables side by side.
# A long program is split into SHARDS entries <name>.shard<i>, each running every n-th
# case (GoogleTest's own GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), so that `ctest -j` spreads
# it over the cores. RELEASE_ONLY cases are left out of those entries and run in one entry
# <name>.release with the label "release", only in an optimised build without sanitizers
# (`ctest -L release`). In that build the other entries carry the label "unit", so that the
# release phase of `make test` (`ctest -L '^(release|unit)$'`) runs every case of every program
# against the optimised game as well as under the sanitizers. A failure prints "[  FAILED  ] Suite.Case" for every failing case (a
# crash leaves "[ RUN      ] Suite.Case" as the last case started); run one case alone with
# `<name> --gtest_filter=Suite.Case`. Each test works in its own scratch folder (see
# tests/support/ScratchDir.h) so file-writing tests never collide, shards included.
function(quarnel_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;RELEASE_ONLY" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Test sources are compiled in batches of QUARNEL_TEST_UNITY_BATCH (one translation unit
  # each): GoogleTest's and the standard headers' parse, most of a test source's compile
  # under the sanitizers, is paid once a batch instead of once a source. So each test source
  # keeps its helpers and cases in a namespace named after the file (anonymous namespaces and
  # statics of one batch are one; a macro it defines reaches the sources after it). 0 or 1
  # compiles each source alone.
  if(QUARNEL_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE ${QUARNEL_TEST_UNITY_BATCH})
    # Included into its batch, a source's fixture in an anonymous namespace looks to GCC like
    # a header's, which the cases derived from it may not use; in a source it is the rule.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # Line tables only, as for the game's sanitized code: reports and backtraces keep file and
  # line; a tenth of a batch's compile goes.
  if(QUARNEL_SANITIZE)
    target_compile_options(${name} PRIVATE "$<$<CONFIG:Debug>:-g1>")
  endif()
  # GCC 12 at -O3 warns that std::string's copies overlap with sizes near 2^63 (-Wrestrict, a
  # known false report from its inlined char_traits), in the tests' string building only.
  # The test programs' own sources build at -O1 there: the game's libraries they link keep the
  # players' optimisation, which is what that build tests, and a test source compiles in 58 %
  # of its -O3 time (FEGameLink_tests' second batch: 15.7 s against 27.0 s).
  if(QUARNEL_RELEASE_TESTS)
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict> $<$<CONFIG:Release>:-O1>)
  endif()
  target_link_libraries(${name} PRIVATE quarnel_shared ${ARG_LIBS} quarnel_testsupport quarnel_testdoubles GTest::gtest GTest::gtest_main)
  if(TARGET quarnel_death_test_leak_check)
    target_link_libraries(${name} PRIVATE quarnel_death_test_leak_check)
  endif()
  if(TARGET quarnel_sanitizer_defaults)
    target_link_libraries(${name} PRIVATE quarnel_sanitizer_defaults)
  endif()
  # Tests that read the shipped data read it from the assembled game folder.
  if(TARGET quarnel_data)
    add_dependencies(${name} quarnel_data)
  endif()

  # The window locks of the windows that tests make are the build's own: two builds tested at
  # once (two clones, or a test build and a release-label build) never see each other's
  # windows, whatever $XDG_RUNTIME_DIR the session has.
  set(lockFolder ${CMAKE_BINARY_DIR}/test-locks)
  file(MAKE_DIRECTORY ${lockFolder})
  set(environment "QUARNEL_LOCK_DIR=${lockFolder}")
  # Mesa's software rasteriser draws on the calling thread: the sanitizer suite runs its
  # programs side by side on every core, and each would otherwise start a worker per core.
  # (The leak check's crash at exit that its workers made likelier is mended for good by the
  # sanitizer builds' start-up options, src/WinCore/SanitizerDefaults.cpp.)
  if(QUARNEL_SANITIZE)
    list(APPEND environment "LP_NUM_THREADS=0")
  endif()
  if(ARG_RELEASE_ONLY)
    string(JOIN ":" released ${ARG_RELEASE_ONLY})
    list(APPEND environment "GTEST_FILTER=-${released}")
    if(QUARNEL_RELEASE_TESTS)
      add_test(NAME ${name}.release COMMAND ${name})
      set_tests_properties(${name}.release PROPERTIES TIMEOUT 900 LABELS release
                                                      ENVIRONMENT "QUARNEL_LOCK_DIR=${lockFolder};GTEST_FILTER=${released}")
    endif()
  endif()

  set(labels "")
  if(QUARNEL_RELEASE_TESTS)
    set(labels unit)
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${environment}" LABELS "${labels}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.shard${shard} COMMAND ${name})
    set(shardEnvironment "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${shard}" ${environment})
    set_tests_properties(${name}.shard${shard} PROPERTIES TIMEOUT 900 ENVIRONMENT "${shardEnvironment}"
                                                          LABELS "${labels}")
  endforeach()
endfunction()

# The first python3 that imports every module named (the distribution's interpreter first,
# where its packages go), into OUT; "" when none does. Test programs hand it to their
# independent Python references and skip those checks without it.
function(quarnel_find_python out)
  find_program(QUARNEL_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(QUARNEL_PATH_PYTHON3 python3)
  set(wanted ${ARGN})
  list(SORT wanted)
  string(JOIN ", " modules ${wanted})
  # Each probe starts an interpreter (half a second with numpy); forty folders ask for a dozen
  # sets of modules, so one configure asks each set once.
  get_property(known GLOBAL PROPERTY "QUARNEL_PYTHON_FOR_${modules}" SET)
  if(known)
    get_property(found GLOBAL PROPERTY "QUARNEL_PYTHON_FOR_${modules}")
    set(${out} "${found}" PARENT_SCOPE)
    return()
  endif()
  set(found "")
  foreach(candidate ${QUARNEL_SYSTEM_PYTHON3} ${QUARNEL_PATH_PYTHON3})
    if(NOT found)
      if(modules)
        execute_process(COMMAND ${candidate} -c "import ${modules}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
      else()
        set(result 0)
      endif()
      if(result EQUAL 0)
        set(found ${candidate})
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "QUARNEL_PYTHON_FOR_${modules}" "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
