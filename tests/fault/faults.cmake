# Included by tests/CMakeLists.txt, natively and in the Windows cross builds.
# plainwrit_faulty is the program built with the fault seam (tests/fault): a
# test sets which call of which service fails. It is never installed, and the
# shipped program is built without it.
# The coverage builds put the seam into the program itself instead: one object
# per source, so that no line's counts are split between two builds of it.
option(PLAINWRIT_SEAM_IN_PROGRAM "Build plainwrit itself with the fault seam (coverage only)" OFF)
set(fault_dir "${CMAKE_CURRENT_SOURCE_DIR}/fault")
if(PLAINWRIT_SEAM_IN_PROGRAM)
  target_sources(plainwrit_core PRIVATE "${fault_dir}/fault_seam.cpp")
  foreach(target plainwrit_core plainwrit_program_parts)
    target_include_directories(${target} PRIVATE "${fault_dir}")
    target_compile_definitions(${target} PRIVATE PLAINWRIT_FAULT_SEAM)
  endforeach()
  set(faulty_program plainwrit)
  set(faulty_core plainwrit_core)
else()
  get_target_property(core_sources plainwrit_core SOURCES)
  list(FILTER core_sources EXCLUDE REGEX "fault_seam")
  list(TRANSFORM core_sources PREPEND "${PROJECT_SOURCE_DIR}/")
  add_library(plainwrit_core_faulty STATIC ${core_sources} "${fault_dir}/fault_seam.cpp")
  target_include_directories(plainwrit_core_faulty PUBLIC ${PROJECT_SOURCE_DIR}/src
                             "${PROJECT_SOURCE_DIR}/include" "${PROJECT_BINARY_DIR}/include"
                             "${fault_dir}")
  target_compile_definitions(plainwrit_core_faulty PRIVATE PLAINWRIT_FAULT_SEAM
                             PUBLIC PLAINWRIT_STATIC)
  add_executable(plainwrit_faulty ${PROJECT_SOURCE_DIR}/src/main.cpp ${PLAINWRIT_PROGRAM_SOURCES})
  target_include_directories(plainwrit_faulty PRIVATE "${fault_dir}")
  target_compile_definitions(plainwrit_faulty PRIVATE PLAINWRIT_FAULT_SEAM)
  target_link_libraries(plainwrit_faulty PRIVATE plainwrit_core_faulty)
  if(WIN32)
    target_link_options(plainwrit_faulty PRIVATE -municode)  # wmain, as plainwrit
  endif()
  set(faulty_program plainwrit_faulty)
  set(faulty_core plainwrit_core_faulty)
endif()

if(WIN32)
  # The walk spawns the program from inside Wine; the library's UTF-8 paths
  # are walked inside the test itself, which drives the seam directly.
  add_executable(plainwrit_failure_tests fault/fault_walk_test.cpp fault/library_faults_test.cpp
                                         fault/windows_platform_test.cpp)
  target_include_directories(plainwrit_failure_tests PRIVATE "${fault_dir}")
  target_link_libraries(plainwrit_failure_tests PRIVATE ${faulty_core} GTest::gtest_main)
  # Room for a buffer over 1 GiB in a 32-bit process.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(plainwrit_failure_tests PRIVATE LINKER:--large-address-aware)
  endif()
else()
  add_executable(plainwrit_failure_tests
    fault/fault_walk_test.cpp fault/signal_test.cpp fault/platform_limits_test.cpp)
  target_link_libraries(plainwrit_failure_tests PRIVATE plainwrit_core GTest::gtest_main)
endif()
target_compile_definitions(plainwrit_failure_tests PRIVATE
  PLAINWRIT_PROGRAM="$<TARGET_FILE:plainwrit>"
  PLAINWRIT_FAULTY_PROGRAM="$<TARGET_FILE:${faulty_program}>"
  PLAINWRIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(plainwrit_failure_tests plainwrit ${faulty_program})
if(NOT CMAKE_CROSSCOMPILING)
  gtest_discover_tests(plainwrit_failure_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  gtest_discover_tests(plainwrit_failure_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT 600)
endif()
