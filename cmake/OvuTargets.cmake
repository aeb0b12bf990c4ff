# Helpers shared by every folder of the tree.

# ovu_library(name SOURCES ... [DEPS ...]) - a static library exposing the tree root.
function(ovu_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${OVU_INCLUDE_DIRS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
  if(OVU_FUZZ)
    # Coverage feedback for the fuzz targets that drive the libraries.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# ovu_test(name SOURCES ... [DEPS ...] [GUI]) - a GoogleTest executable registered with ctest.
# GUI tests get a main that builds a QApplication on the offscreen platform.
function(ovu_test name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${OVU_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR}/tests)
  if(A_GUI)
    target_link_libraries(${name} PRIVATE ${A_DEPS} ovu_gui_test_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE
    OVU_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    OVU_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TEST_PREFIX "${name}.")
endfunction()

# ovu_fuzz(name SOURCES ... DEPS ...) - a libFuzzer target (built only with clang and OVU_FUZZ).
function(ovu_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${OVU_INCLUDE_DIRS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
