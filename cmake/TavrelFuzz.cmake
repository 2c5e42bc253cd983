# libFuzzer targets (the `fuzz` preset, clang, TAVREL_FUZZ): every <Name>_fuzz.cpp beside the
# code it fuzzes becomes the program <Name>_fuzz, linked with its folder's library. The
# libraries are built with the fuzzer's coverage and AddressSanitizer and
# UndefinedBehaviorSanitizer (see CMakeLists.txt); `cmake --build build/fuzz --target fuzz`
# builds them all, tools/fuzz.sh runs them.
add_custom_target(fuzz)
foreach(dir ${TAVREL_MODULES})
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    get_property(libs GLOBAL PROPERTY TAVREL_TEST_LIBS_${dir})
    target_link_libraries(${name} PRIVATE tavrel_${dir} ${libs})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz ${name})
  endforeach()
endforeach()
