# One function builds a module: every .cpp file beside its CMakeLists.txt becomes the static
# library lumivane_<name>, and its tests/*_test.cpp test programs (see lumivane_tests). Test files that
# end in _native_test.cpp need the Linux build (FreeType, the asset generator, file system).
include_guard()

function(lumivane_module name)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(srcs)
    add_library(lumivane_${name} STATIC ${srcs})
    target_include_directories(lumivane_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(lumivane_${name} INTERFACE)
    target_include_directories(lumivane_${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
  if(M_DEPS)
    if(srcs)
      target_link_libraries(lumivane_${name} PUBLIC ${M_DEPS})
    else()
      target_link_libraries(lumivane_${name} INTERFACE ${M_DEPS})
    endif()
  endif()
  if(LUMIVANE_TESTS)
    lumivane_tests(${name} lumivane_${name} ${M_TEST_DEPS})
  endif()
endfunction()

# Every tests/*_test.cpp below the current folder is a test of the module, linked to `libs`.
# Natively each file is a program and a ctest test of its own (<module>.<file>). A Windows
# build runs its tests under Wine, where starting a program costs far more than most tests
# take, so there all of a module's test files go into one program, <module>_tests.exe, which is
# the ctest test <module>.windows_tests.
function(lumivane_tests name)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  if(NOT LUMIVANE_NATIVE)
    list(FILTER tests EXCLUDE REGEX "_native_test\\.cpp$")
    if(NOT tests)
      return()
    endif()
    lumivane_test_program(${name}_tests "${tests};${support}" ${ARGN})
    add_test(NAME ${name}.windows_tests COMMAND ${name}_tests)
    set_tests_properties(${name}.windows_tests PROPERTIES TIMEOUT 900)
    return()
  endif()
  foreach(t IN LISTS tests)
    get_filename_component(tn ${t} NAME_WE)
    lumivane_test_program(${tn} "${t};${support}" ${ARGN})
    add_test(NAME ${name}.${tn} COMMAND ${tn})
    set_tests_properties(${name}.${tn} PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

function(lumivane_test_program target sources)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    LUMIVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LUMIVANE_BINARY_DIR="${PROJECT_BINARY_DIR}"
    LUMIVANE_ASSETS_DIR="${LUMIVANE_ASSETS_DIR}")
endfunction()

# Every *_fuzz.cpp beside the calling CMakeLists.txt becomes the libFuzzer target lumivane_<name>
# (clang, with the sanitizers the fuzz tree is configured with), linked to `lib`. libFuzzer steers
# by coverage, which only code built with its instrumentation reports, so `lib` gets it too.
function(lumivane_fuzz_targets lib)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(f IN LISTS fuzzers)
    get_filename_component(fn ${f} NAME_WE)
    add_executable(lumivane_${fn} ${f})
    target_link_libraries(lumivane_${fn} PRIVATE ${lib})
    target_compile_options(lumivane_${fn} PRIVATE -fsanitize=fuzzer)
    target_link_options(lumivane_${fn} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
