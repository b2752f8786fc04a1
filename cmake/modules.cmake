# One way to declare a module and its tests, used by every folder.

# ga_ik_library(NAME [EXCEPTIONS] SOURCES file... [DEPS target...])
# A static library whose headers are included as "folder/header.h".
# The product never throws, so it is built without exceptions; the lab,
# a tool around it, says EXCEPTIONS.
function(ga_ik_library name)
  cmake_parse_arguments(arg "EXCEPTIONS" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  if(NOT arg_EXCEPTIONS)
    target_compile_options(${name} PRIVATE -fno-exceptions)
  endif()
endfunction()

# ga_ik_test(NAME SOURCES file... [DEPS target...])
# A GoogleTest program whose tests CTest runs one by one.
# Declares nothing unless GA_IK_BUILD_TESTS is on.
function(ga_ik_test name)
  if(NOT GA_IK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} ga_ik_testing GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# ga_ik_process_test(NAME PROGRAM MACRO SOURCES file... [DEPS target...])
# A GoogleTest program that runs the executable target PROGRAM in a child
# process, which it finds at the path the macro MACRO names; DEPS are the
# libraries its own checks use.
function(ga_ik_process_test name program macro)
  if(NOT GA_IK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  ga_ik_test(${name} SOURCES ${arg_SOURCES} DEPS ${arg_DEPS})
  target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
  add_dependencies(${name} ${program})
endfunction()
