# One way to declare a module and its tests, used by every folder.

# ga_ik_library(NAME SOURCES file... [DEPS target...])
# A static library whose headers are included as "folder/header.h".
# The product never throws, so it is built without exceptions.
function(ga_ik_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  target_compile_options(${name} PRIVATE -fno-exceptions)
endfunction()

# ga_ik_test(NAME SOURCES file... [DEPS target...])
# A GoogleTest program whose tests CTest runs one by one.
function(ga_ik_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
