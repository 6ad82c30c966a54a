# Shared helpers for the project's targets.

# kestrel_warnings(target [STRICT]): the project's warning set; STRICT adds the
# conversion and shadowing warnings for the libraries that carry them.
function(kestrel_warnings target)
  cmake_parse_arguments(ARG "STRICT" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ARG_STRICT)
    target_compile_options(${target} PRIVATE -Wshadow -Wconversion -Wsign-conversion)
  endif()
  # GCC 12 warns of overlapping copies inside std::string's own code when it
  # inlines string concatenation at -O3 (its bug 105651): no finding of ours.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(KESTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kestrel_library(name [STRICT] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...]):
# one static library per folder; headers live beside the sources and are
# included from the repository root ("values/Datum.h").
function(kestrel_library name)
  cmake_parse_arguments(ARG "STRICT" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_STRICT)
    kestrel_warnings(${name} STRICT)
  else()
    kestrel_warnings(${name})
  endif()
endfunction()

# kestrel_test(name SOURCES ... DEPS ...): one GoogleTest executable, its cases
# registered with CTest one by one.
function(kestrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTREL_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata/media")
  kestrel_warnings(${name})
  if(WIN32)
    # A crash fails the test, under wine as on Windows (tests/windows).
    target_link_libraries(${name} PRIVATE kestrel_crash_guard)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
