# Source files are picked by suffix, never by #ifdef inside logic:
#   Foo.cpp            portable, both builds
#   Foo_win32.cpp      Windows only        Foo_posix.cpp      native only
#   Foo_linux.cpp      Linux only (BlueZ, uinput, DRM, logind): never in the Windows program
#   Foo_test.cpp       test, both builds   Foo_win32_test.cpp / Foo_posix_test.cpp  one build only
#   Foo_bench.cpp      benchmark, native only

# tavrel_sources(<out-var> <files...>): keeps the files that belong to this build.
function(tavrel_sources out)
  set(kept)
  foreach(f ${ARGN})
    if(f MATCHES "${TAVREL_OTHER_SUFFIX}(_test)?\\.cpp$")
      continue()
    endif()
    if(WIN32 AND f MATCHES "_linux(_test)?\\.cpp$")
      continue()
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# tavrel_add_tests(<name> SOURCES <files...> LIBS <libs...>)
# One test binary per module; under Wine it is one ctest test, so Wine starts once for it.
function(tavrel_add_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  tavrel_sources(srcs ${T_SOURCES})
  if(NOT srcs OR NOT TAVREL_TESTS)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# tavrel_threaded_test(<test> <target>): a test whose program starts threads; the
# ThreadSanitizer run (tools/test.d/tsan.sh) builds `threaded_tests` and runs label `threaded`.
function(tavrel_threaded_test test target)
  set_property(TEST ${test} APPEND PROPERTY LABELS threaded)
  if(NOT TARGET threaded_tests)
    add_custom_target(threaded_tests)
  endif()
  add_dependencies(threaded_tests ${target})
endfunction()

# tavrel_add_resources(<target> <script>): links res/<script> (the whole program's resources,
# or only the start-up ones for the tests that read them), rebuilt when any file of res/ changes.
function(tavrel_add_resources target script)
  set(rc ${CMAKE_SOURCE_DIR}/res/${script})
  file(GLOB res_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${res_files}")
  target_sources(${target} PRIVATE ${rc})
endfunction()

# tavrel_add_benchmark(<name> SOURCES <files...> LIBS <libs...>)
function(tavrel_add_benchmark name)
  if(NOT TAVREL_BENCHMARKS OR WIN32)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  # `benchmarks` builds every benchmark program, so the test command keeps them compiling.
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()

# tavrel_module(<dir-name> [THREADED] [DEPS <libs...>] [WIN32_LIBS <libs...>] [TEST_LIBS <libs...>])
# A folder is one static library `tavrel_<dir-name>` made of every source in it that is not a
# test, a benchmark or a program entry (main*.cpp), and one test binary `<dir-name>_tests`
# made of its *_test.cpp files. Sources are found by name, so adding a file needs no edit here.
# THREADED: its tests start threads, so the ThreadSanitizer run takes them (label `threaded`,
# target `threaded_tests`).
function(tavrel_module name)
  cmake_parse_arguments(M "THREADED" "" "DEPS;WIN32_LIBS;TEST_LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_srcs)
  set(test_srcs)
  foreach(f ${all})
    get_filename_component(base ${f} NAME)
    if(base MATCHES "_test\\.cpp$")
      list(APPEND test_srcs ${f})
    elseif(base MATCHES "_(bench|fuzz)\\.cpp$" OR base MATCHES "^main")
      continue()
    else()
      list(APPEND lib_srcs ${f})
    endif()
  endforeach()
  tavrel_sources(lib_srcs ${lib_srcs})
  if(lib_srcs)
    add_library(tavrel_${name} STATIC ${lib_srcs})
    set(scope PUBLIC)
  else()
    add_library(tavrel_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_link_libraries(tavrel_${name} ${scope} ${M_DEPS})
  if(WIN32 AND M_WIN32_LIBS)
    target_link_libraries(tavrel_${name} ${scope} ${M_WIN32_LIBS})
  endif()
  set_property(GLOBAL PROPERTY TAVREL_TEST_LIBS_${name} ${M_TEST_LIBS})
  tavrel_add_tests(${name}_tests SOURCES ${test_srcs} LIBS tavrel_${name} ${M_TEST_LIBS})
  if(M_THREADED AND TARGET ${name}_tests)
    tavrel_threaded_test(${name}_tests ${name}_tests)
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  if(benches)
    tavrel_add_benchmark(${name}_bench SOURCES ${benches} LIBS tavrel_${name} ${M_TEST_LIBS})
  endif()
endfunction()
