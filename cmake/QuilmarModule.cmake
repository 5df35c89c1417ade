# One static library per module folder, one GoogleTest executable per module under tests/<module>,
# one Google Benchmark executable per module under bench/<module>.  Sources are collected by glob so
# that adding a file needs no edit here.

# quilmar_module(<name> [FOLDERS <subfolders...>] [DEPS <libs...>] [TEST_DEPS <libs...>])
# FOLDERS: the subfolders that hold the module's sources (default: the module folder itself).
function(quilmar_module name)
  cmake_parse_arguments(QM "" "" "FOLDERS;DEPS;TEST_DEPS" ${ARGN})
  set(_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(QM_FOLDERS)
    set(_globs)
    foreach(_folder ${QM_FOLDERS})
      list(APPEND _globs ${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/*.h)
    endforeach()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${_globs})
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QM_DEPS})
  quilmar_tests_and_bench(${name} LIBS ${name} ${QM_TEST_DEPS})
endfunction()

# In the sanitizer build each test program is compiled as a unity build: QUILMAR_TEST_UNITY_BATCH of its files are
# concatenated into one translation unit, so that GoogleTest's and Qt's headers are parsed once per batch instead of
# once per file. A test file whose file-local names clash with another's (a helper or a constant of the same name
# in an anonymous namespace, a class that two library headers both define) is listed in QUILMAR_UNITY_EXCLUDED
# and compiled on its own. 0 turns the unity build off.
set(QUILMAR_TEST_UNITY_BATCH 8 CACHE STRING "Test files per translation unit in the sanitizer build (0: one per file)")
set(QUILMAR_UNITY_EXCLUDED
  tests/chart/fovplacement_test.cpp tests/chart/moonphase_test.cpp tests/chart/objectcopies_test.cpp
  tests/chart/skylight_test.cpp tests/chart/solarsystem_test.cpp tests/chart/solidbodies_test.cpp
  tests/chart/stars_test.cpp
  tests/core/bodies_test.cpp tests/core/ephemerides_test.cpp tests/core/frames_test.cpp tests/core/minorbodies_test.cpp
  tests/core/moons_test.cpp tests/core/mpcimport_test.cpp tests/core/orbits_test.cpp tests/core/projection_test.cpp
  tests/core/refraction_test.cpp tests/core/risings_test.cpp tests/core/scene_test.cpp tests/core/vecmath_test.cpp
  tests/datagen/sites_test.cpp tests/datagen/skydata_test.cpp tests/datagen/sources_test.cpp
  tests/raster/framebuffer_test.cpp
  tests/settings/location_test.cpp tests/settings/pointto_test.cpp tests/settings/quicklocation_test.cpp
  tests/settings/sites_test.cpp tests/settings/skypictures_test.cpp tests/settings/startup_test.cpp
  tests/settings/windows/locationdialog_test.cpp tests/settings/windows/smallwindows_test.cpp
  tests/shell/memorypressure_test.cpp tests/shell/pointing_test.cpp tests/shell/scriptcommands_test.cpp
  tests/shell/singleinstance_test.cpp tests/shell/skyview_test.cpp tests/shell/viewinput_test.cpp
  tests/shell/windowuse_test.cpp
  tests/sky/objectrecords_test.cpp tests/sky/usno_test.cpp tests/sky/visibility_test.cpp
  tests/telescope/ascomdriver_test.cpp tests/telescope/serial_test.cpp tests/telescope/simmount.cpp
  tests/tools/almanac_test.cpp tests/tools/objectdata_test.cpp tests/tools/objectrows_test.cpp
  tests/tools/skyalmanac_test.cpp tests/tools/visibility_test.cpp)
function(quilmar_unity_tests target)
  if(QUILMAR_TEST_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUILMAR_TEST_UNITY_BATCH})
    # Also the files a test program adds from another module's test folder (target_sources).
    foreach(_file ${QUILMAR_UNITY_EXCLUDED})
      set_source_files_properties(${PROJECT_SOURCE_DIR}/${_file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
endfunction()

# quilmar_tests_and_bench(<name> LIBS <libs...> [DEFINITIONS <definitions...>] [FOLDER <folder>])
# The GoogleTest executable <name>_tests from tests/<folder>/*.cpp and the benchmark executable <name>_bench
# from bench/<folder>/*.cpp, when those folders hold sources, linked with LIBS; <folder> is <name> unless
# given. Both get QUILMAR_SOURCE_DIR, QUILMAR_BIN_DIR and DEFINITIONS as compile definitions.
set(QUILMAR_TEST_PARTS 4 CACHE STRING "The ctest tests each GoogleTest program is run as")
function(quilmar_tests_and_bench name)
  cmake_parse_arguments(QT "" "FOLDER" "LIBS;DEFINITIONS" ${ARGN})
  set(_definitions QUILMAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUILMAR_BIN_DIR="${QUILMAR_BIN_DIR}" ${QT_DEFINITIONS})
  if(NOT QT_FOLDER)
    set(QT_FOLDER ${name})
  endif()

  set(_testdir ${PROJECT_SOURCE_DIR}/tests/${QT_FOLDER})
  if(QUILMAR_TESTS AND EXISTS ${_testdir})
    file(GLOB _tests CONFIGURE_DEPENDS ${_testdir}/*.cpp ${_testdir}/*.h)
    if(_tests)
      # Every test program puts HOME and the XDG variables back after each test (tests/environmentguard.cpp).
      add_executable(${name}_tests ${_tests} ${PROJECT_SOURCE_DIR}/tests/environmentguard.cpp)
      target_link_libraries(${name}_tests PRIVATE ${QT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE ${_definitions})
      # In the sanitizer build the test programs' own files are compiled without optimisation: they are most of
      # the build's compiling (GoogleTest's macros and templates), while the code they test runs as the
      # libraries were compiled.
      if(QUILMAR_SANITIZE)
        target_compile_options(${name}_tests PRIVATE -O0)
        quilmar_unity_tests(${name}_tests)
      endif()
      # Nothing fuzzes the test programs' own code: without the fuzzing instrumentation they compile a fifth
      # faster.
      if(QUILMAR_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${name}_tests PRIVATE -fno-sanitize=fuzzer-no-link)
      endif()
      # The program runs as QUILMAR_TEST_PARTS ctest tests, each running its share of the tests in one process
      # (GoogleTest's sharding), instead of one process per test: starting a sanitizer build of a Qt program
      # costs about a second of processor time, more than most tests. A failing part prints the failed
      # tests by name; `--gtest_filter` on the program runs one.
      foreach(_part RANGE 1 ${QUILMAR_TEST_PARTS})
        math(EXPR _index "${_part} - 1")
        add_test(NAME ${name}_tests_${_part} COMMAND ${name}_tests --gtest_brief=1)
        set_tests_properties(${name}_tests_${_part} PROPERTIES TIMEOUT 1200 ENVIRONMENT
          "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${QUILMAR_TEST_PARTS};GTEST_SHARD_INDEX=${_index}")
      endforeach()
    endif()
  endif()

  set(_benchdir ${PROJECT_SOURCE_DIR}/bench/${QT_FOLDER})
  if(QUILMAR_BENCH AND EXISTS ${_benchdir})
    file(GLOB _bench CONFIGURE_DEPENDS ${_benchdir}/*.cpp)
    if(_bench)
      add_executable(${name}_bench ${_bench})
      target_link_libraries(${name}_bench PRIVATE ${QT_LIBS} benchmark::benchmark benchmark::benchmark_main)
      if(QUILMAR_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${name}_bench PRIVATE -fno-sanitize=fuzzer-no-link)
      endif()
      target_compile_definitions(${name}_bench PRIVATE ${_definitions})
    endif()
  endif()
endfunction()

# quilmar_fuzz_target(<name> SOURCE <file> LIBS <libs...> [ARGS <arguments...>])
# A libFuzzer executable <name> built from SOURCE and linked with LIBS, and a ctest test of the same name,
# labelled "fuzz", that runs it for QUILMAR_FUZZ_SECONDS on its corpus folder in the build tree followed by
# ARGS (seed folders, further libFuzzer options). For fuzz builds with clang only.
function(quilmar_fuzz_target name)
  cmake_parse_arguments(QF "" "SOURCE" "LIBS;ARGS" ${ARGN})
  # Every fuzz program switches the fuzz programs' mode on before its first input (tests/fuzzmode.cpp).
  add_executable(${name} ${QF_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzzmode.cpp)
  set_property(GLOBAL APPEND PROPERTY QUILMAR_FUZZ_TARGETS ${name})
  target_link_libraries(${name} PRIVATE ${QF_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${_corpus})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${QUILMAR_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
            -print_final_stats=1 -artifact_prefix=${CMAKE_BINARY_DIR}/ ${_corpus} ${QF_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 0)
endfunction()
