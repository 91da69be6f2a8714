# Shared helpers for the subsystem libraries, the programs and the tests.

# Warnings and sanitizers for targets built from our own sources.
function(vq_target_options target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  # Frame pointers everywhere: the crash reporter walks every thread's stack
  # through them.
  target_compile_options(${target} PRIVATE -Wall -Wextra -fno-omit-frame-pointer
    "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
  # Line tables serve debuggers' backtraces and stepping (the crash reporter
  # names functions from the symbol table); full debug information would
  # double the compile time of template-heavy code.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  if(VQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VQ_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  # The fuzz targets are guided by the coverage of the libraries they drive;
  # test programs and tools of the same build go without it.
  if(VQ_FUZZ AND VQ_FUZZ_COVERAGE AND type STREQUAL "STATIC_LIBRARY")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# One static library per subsystem folder, built from the sources found there
# (main.cpp excluded: it belongs to a program). A folder without sources yet
# gives an interface library, so dependents can name it from the start. TREE
# takes the sources of the folders' subfolders too (a subsystem grouped by area).
#   vq_subsystem_library(<name> [TREE] [DIRS dir...] [PUBLIC_INCLUDE dir...] [LINK lib...])
function(vq_subsystem_library name)
  cmake_parse_arguments(ARG "TREE" "" "DIRS;PUBLIC_INCLUDE;LINK" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS})
    if(ARG_TREE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    else()
      file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    endif()
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    vq_target_options(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_PUBLIC_INCLUDE})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# A source every program of a kind shares, compiled once per build as an
# object library (its objects, static initialisers included, go into each
# program that links it).
#   vq_shared_objects(<name> source... [LINK lib...])
function(vq_shared_objects name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} OBJECT ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  vq_test_code_options(${name})
  # Benchmarks link support code too (fixtures, fake kernels) and time it.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

# Test code (programs, their shared support): unoptimised, with line tables
# for the failure reports. The code under test is the libraries' (optimised);
# the tests' own code is glue whose compile time outweighs its run time.
function(vq_test_code_options target)
  vq_target_options(${target})
  target_compile_options(${target} PRIVATE -O0)
  # Joined sources (see vq_unity_batches) put each source in a namespace of
  # its own; a fixture there deriving from its file's local class is not an
  # ODR risk across translation units.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  target_compile_definitions(${target} PRIVATE
    VQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# A test area's support source that other programs use too (another area's
# tests, a benchmark): compiled once as an object library. The area's own test
# program links it instead of compiling the source again (see vq_test_area),
# so the test areas that use it must come after this call.
#   vq_test_support(<name> SOURCES file... [INCLUDE dir...] [LINK lib...])
function(vq_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDE;LINK" ${ARGN})
  vq_shared_objects(${name} ${ARG_SOURCES} LINK ${ARG_LINK})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDE})
  foreach(src ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY VQ_TEST_SUPPORT_SOURCES ${src})
    set_property(GLOBAL APPEND PROPERTY VQ_TEST_SUPPORT_TARGETS ${name})
  endforeach()
endfunction()

# A program that links Lumo binds the platform into the core before main
# runs, as the game program does first thing.
function(vq_bind_lumo_platform target)
  vq_shared_objects(vq_platform_bind ${CMAKE_SOURCE_DIR}/tests/common/lumo_platform_bind.cpp
    LINK lumo_platform)
  target_link_libraries(${target} PRIVATE vq_platform_bind lumo_platform)
endfunction()

# Golden pictures (tests/common/golden.cpp) for a test program, compiled once
# for every program that compares them.
function(vq_link_golden target)
  vq_shared_objects(vq_golden ${CMAKE_SOURCE_DIR}/tests/common/golden.cpp
    LINK GTest::gtest PkgConfig::VQ_STB)
  target_link_libraries(${target} PRIVATE vq_golden)
endfunction()

# Joined translation units of a product library: each GROUP of sources
# (cmake/unity_groups.cmake, written by cmake/unity_groups.py) is compiled as
# one, so the headers its sources share are parsed once. A source in no group
# is compiled on its own.
#   vq_unity_groups(<target> GROUP file... [GROUP file...]...)
option(VQ_UNITY_PRODUCT "Compile the product libraries' sources in joined groups" ON)
function(vq_unity_groups target)
  if(NOT VQ_UNITY_PRODUCT OR NOT TARGET ${target})
    return()
  endif()
  set(count 0)
  set(group)
  foreach(word ${ARGN} GROUP)
    if(word STREQUAL "GROUP")
      if(group)
        set_source_files_properties(${group} TARGET_DIRECTORY ${target}
          PROPERTIES UNITY_GROUP ${target}_${count})
        math(EXPR count "${count} + 1")
      endif()
      set(group)
    else()
      list(APPEND group ${CMAKE_SOURCE_DIR}/${word})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Software OpenGL rasteriser threads of a test that draws (see vq_test_area).
set(VQ_TEST_LP_THREADS 2)

# A test program's sources are compiled in batches of VQ_UNITY_BATCH sources
# of one folder, joined by cmake/unity_source.py: a batch pays once for the
# headers and template code its sources share, most of their compile time.
# Sources named in <alone> are compiled on their own.
set(VQ_UNITY_BATCH 32 CACHE STRING "Test sources per joined translation unit (1: each on its own)")
function(vq_unity_batches exe sources_var alone)
  set(kept)
  set(count 0)
  set(sources ${${sources_var}})
  list(SORT sources)
  # The sources to join, by folder.
  set(folders)
  foreach(src ${sources})
    get_filename_component(dir "${src}" DIRECTORY)
    get_filename_component(name "${src}" NAME)
    if(name IN_LIST alone OR VQ_UNITY_BATCH LESS_EQUAL 1)
      list(APPEND kept ${src})
    else()
      string(MAKE_C_IDENTIFIER "${dir}" folder)
      if(NOT folder IN_LIST folders)
        list(APPEND folders ${folder})
        set(in_${folder})
      endif()
      list(APPEND in_${folder} ${src})
    endif()
  endforeach()
  foreach(folder ${folders})
    # As few batches as VQ_UNITY_BATCH allows, filled evenly.
    list(LENGTH in_${folder} n)
    math(EXPR batches "(${n} + ${VQ_UNITY_BATCH} - 1) / ${VQ_UNITY_BATCH}")
    math(EXPR size "(${n} + ${batches} - 1) / ${batches}")
    set(batch)
    # A trailing empty entry flushes the last batch.
    foreach(src ${in_${folder}} "")
      list(LENGTH batch taken)
      if(batch AND (src STREQUAL "" OR taken GREATER_EQUAL size))
        if(taken EQUAL 1)
          list(APPEND kept ${batch})
        else()
          set(out ${CMAKE_CURRENT_BINARY_DIR}/${exe}_joined_${count}.cpp)
          math(EXPR count "${count} + 1")
          add_custom_command(OUTPUT ${out}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_source.py ${out} ${batch}
            DEPENDS ${batch} ${CMAKE_SOURCE_DIR}/cmake/unity_source.py
            COMMENT "Joining ${taken} sources of ${exe}" VERBATIM)
          list(APPEND kept ${out})
        endif()
        set(batch)
      endif()
      if(NOT src STREQUAL "")
        list(APPEND batch ${src})
      endif()
    endforeach()
  endforeach()
  set(${sources_var} ${kept} PARENT_SCOPE)
endfunction()

# One test program per area from the *_test.cpp files of a folder; every test
# is registered with CTest under the area's label. LUMO_PLATFORM links Lumo's
# platform and binds it at start. SERIAL runs its tests alone (tests that
# measure pacing). WINDOWED marks whole runs of the program in a window: they
# wait on real time, so they get a longer limit. OPENGL marks programs that
# drive the OpenGL driver, whose own allocations sanitizer runs do not report
# as leaks.
# ALONE names test sources (file names) compiled on their own, not joined.
# SHARDS splits a program that runs whole into that many CTest entries.
#   vq_test_area(<label> [DIRS dir...] LINK lib... [ENV var=value...] [LUMO_PLATFORM] [SERIAL]
#                [WINDOWED] [OPENGL] [ALONE file...] [SHARDS n])
function(vq_test_area label)
  cmake_parse_arguments(ARG "LUMO_PLATFORM;SERIAL;WINDOWED;OPENGL" "SHARDS" "DIRS;LINK;ENV;ALONE"
    ${ARGN})
  if(label STREQUAL "bench" AND NOT VQ_BENCH)
    return()
  endif()
  if(NOT ARG_DIRS)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/test_*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(exe ${folder}_tests)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  # Support sources other programs share come as their object libraries.
  get_property(shared_sources GLOBAL PROPERTY VQ_TEST_SUPPORT_SOURCES)
  get_property(shared_targets GLOBAL PROPERTY VQ_TEST_SUPPORT_TARGETS)
  set(shared)
  foreach(src ${support})
    list(FIND shared_sources ${src} at)
    if(at GREATER -1)
      list(GET shared_targets ${at} target)
      list(APPEND shared ${target})
    endif()
  endforeach()
  if(shared_sources)
    list(REMOVE_ITEM support ${shared_sources})
  endif()
  vq_unity_batches(${exe} sources "${ARG_ALONE}")
  add_executable(${exe} ${sources} ${support})
  target_link_libraries(${exe} PRIVATE ${shared})
  target_link_libraries(${exe} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main
    GTest::gmock Threads::Threads)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  vq_test_code_options(${exe})
  # Test environment defaults are set by the program itself at start (CTest
  # would flatten a list of variables handed through the discovered tests).
  # The defaults are data in a one-line source of the program's own, so the
  # code that applies them is compiled once for every program. The software
  # OpenGL rasteriser gets two threads: tests already run side by side, and
  # one rasteriser thread per core in each only adds switching (a quarter
  # more CPU for the same pictures and pace). Under the sanitizers, programs
  # without a window draw on their own thread: there the hand-over to the
  # rasteriser's threads costs a fifth more CPU, and nothing waits on their
  # pace.
  set(lp_threads ${VQ_TEST_LP_THREADS})
  if(VQ_SANITIZE AND NOT ARG_WINDOWED)
    set(lp_threads 0)
  endif()
  set(env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=${lp_threads} ${ARG_ENV})
  string(REPLACE "\\" "\\\\" env "${env}")
  string(REPLACE "\"" "\\\"" env "${env}")
  string(REPLACE ";" "\\n" env "${env}")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${exe}_env.c
    CONTENT "const char vq_test_env[] = \"${env}\";\n" @ONLY)
  vq_shared_objects(vq_test_common ${CMAKE_SOURCE_DIR}/tests/common/temp_dir.cpp
    ${CMAKE_SOURCE_DIR}/tests/common/scoped_env.cpp
    ${CMAKE_SOURCE_DIR}/tests/common/call_log.cpp
    ${CMAKE_SOURCE_DIR}/tests/common/child_process.cpp LINK GTest::gtest)
  vq_shared_objects(vq_test_env ${CMAKE_SOURCE_DIR}/tests/common/test_env.cpp)
  target_compile_definitions(vq_test_env PRIVATE VQ_PYTHON_BIN="${VQ_PYTHON_BIN}")
  target_sources(${exe} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${exe}_env.c)
  target_link_libraries(${exe} PRIVATE vq_test_common vq_test_env)
  if(ARG_LUMO_PLATFORM)
    vq_bind_lumo_platform(${exe})
  endif()
  if(ARG_OPENGL AND VQ_SANITIZE)
    vq_shared_objects(vq_no_leak_check ${CMAKE_SOURCE_DIR}/tests/common/no_leak_check.cpp)
    target_link_libraries(${exe} PRIVATE vq_no_leak_check)
  endif()
  # Tests that measure pacing go alone. Whole windowed runs wait on real
  # time (60 Hz), slower still under the sanitizers and beside other tests:
  # they get a longer limit.
  # A clean build has no timings for CTest to start the longest tests
  # first by, so the costs say it: windowed runs (half a minute to two),
  # then whole programs (ten to forty seconds), then the short end-to-end
  # tests that fill in around them.
  set(serial)
  set(timeout 300)
  set(cost 0)
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  if(ARG_SERIAL OR ARG_WINDOWED)
    set(timeout 1200)
    set(cost 100)
  endif()
  # End-to-end programs start the game's programs in every test, and pacing
  # tests go alone: one process per test. Other programs run whole (in
  # SHARDS parts), as a user's run would: a process start costs more than
  # most of their tests under the sanitizers. The release build runs them in
  # an order drawn afresh each run (seed 0 takes the time), so that a test
  # leaving global state behind fails sooner or later; gtest prints the seed
  # it used, and --gtest_shuffle --gtest_random_seed=<it> replays the order.
  # The sanitizer build keeps gtest's own order, the same in every run.
  # Parameterised tests are named without their value ("…/level_up"): CTest
  # keeps timings per name in a file of space-separated fields, and a name
  # with spaces in it never gets one, so it would always start last.
  if(ARG_SERIAL OR label MATCHES "^(e2e|bench)$")
    gtest_discover_tests(${exe}
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT ${timeout} COST ${cost} ${serial})
    return()
  endif()
  set(shards 1)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  set(order)
  set(labels ${label})
  if(NOT VQ_SANITIZE)
    set(order --gtest_shuffle --gtest_random_seed=0)
    list(APPEND labels shuffled)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name ${exe})
    if(shards GREATER 1)
      math(EXPR number "${index} + 1")
      set(name ${exe}_${number}of${shards})
    endif()
    add_test(NAME ${name} COMMAND ${exe} ${order})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 1200 COST 20
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# One fuzz target (tests/fuzz): a source with LLVMFuzzerTestOneInput, the
# libraries it needs, its area label and a command that writes seed files
# into the folder given as its last argument.
#   vq_fuzz_target(<name> SOURCE file LABEL area LINK lib... [SEED_COMMAND cmd...])
function(vq_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;LABEL" "LINK;SEED_COMMAND" ${ARGN})
  set(exe fuzz_${name})
  set(regressions ${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/${name})
  set(runner ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz.py)
  if(VQ_FUZZ)
    add_executable(${exe} ${ARG_SOURCE})
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    set(mode fuzz)
  else()
    vq_shared_objects(vq_fuzz_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_executable(${exe} ${ARG_SOURCE})
    target_link_libraries(${exe} PRIVATE vq_fuzz_replay)
    target_compile_definitions(${exe} PRIVATE VQ_FUZZ_REPLAY=1)
    set(mode replay)
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_LINK} Threads::Threads)
  target_compile_definitions(${exe} PRIVATE VQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  vq_target_options(${exe})
  add_dependencies(vq_fuzzers ${exe})
  # Programs the seed command runs must be built with the fuzzers.
  foreach(word ${ARG_SEED_COMMAND})
    string(REGEX MATCHALL "TARGET_FILE:[A-Za-z0-9_]+" tools "${word}")
    foreach(tool ${tools})
      string(REPLACE "TARGET_FILE:" "" tool ${tool})
      add_dependencies(vq_fuzzers ${tool})
    endforeach()
  endforeach()
  add_test(NAME ${exe}
    COMMAND ${runner} $<TARGET_FILE:${exe}> ${mode} ${VQ_FUZZ_SECONDS}
      ${CMAKE_CURRENT_BINARY_DIR}/${exe}.run ${regressions} ${ARG_SEED_COMMAND})
  set_tests_properties(${exe} PROPERTIES LABELS "${ARG_LABEL};fuzz" TIMEOUT 1200
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LUMO_HEADLESS=1")
  if(VQ_FUZZ)
    # The sanitizer suite of the same build replays the seeds and the kept
    # reproducers once, as the replay program of other builds does.
    add_test(NAME ${exe}_replay
      COMMAND ${runner} $<TARGET_FILE:${exe}> replay-libfuzzer 0
        ${CMAKE_CURRENT_BINARY_DIR}/${exe}.replay ${regressions} ${ARG_SEED_COMMAND})
    set_tests_properties(${exe}_replay PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 1200
      ENVIRONMENT "SDL_AUDIODRIVER=dummy;LUMO_HEADLESS=1")
  endif()
endfunction()
