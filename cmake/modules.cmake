# One way to declare a module and its tests, used by every folder.

# The folder the rooms' include paths start from: the project's, or the
# source tree's where another project (the playground's core) builds them.
if(NOT DEFINED GA_IK_ROOT)
  set(GA_IK_ROOT ${PROJECT_SOURCE_DIR})
endif()

# Every folder's headers are included as "folder/header.h", and only by the
# targets that link its library: each library has an include tree of its
# own in the build, which holds just a link to its folder, so that an
# include of a library not in DEPS finds no such file. A folder's own
# sources and tests see it through the same tree.
function(ga_ik_include_tree name)
  file(RELATIVE_PATH folder ${GA_IK_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  set(tree ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${tree}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${tree}/${folder} SYMBOLIC)
  set(ga_ik_tree ${tree} PARENT_SCOPE)
endfunction()

# ga_ik_library(NAME [EXCEPTIONS] SOURCES file... [DEPS target...] [PRIVATE_DEPS target...])
# A static library of the folder's sources. DEPS are the libraries its
# headers include; PRIVATE_DEPS those only its sources do.
# The product never throws, so it is built without exceptions; the lab,
# a tool around it, says EXCEPTIONS.
function(ga_ik_library name)
  cmake_parse_arguments(arg "EXCEPTIONS" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  ga_ik_include_tree(${name})
  target_include_directories(${name} PUBLIC ${ga_ik_tree})
  target_link_libraries(${name} PUBLIC ${arg_DEPS} PRIVATE ${arg_PRIVATE_DEPS})
  if(NOT arg_EXCEPTIONS)
    target_compile_options(${name} PRIVATE -fno-exceptions)
  endif()
endfunction()

# ga_ik_headers(NAME [DEPS target...])
# A library of headers only, such as the tests' helpers.
function(ga_ik_headers name)
  cmake_parse_arguments(arg "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  ga_ik_include_tree(${name})
  target_include_directories(${name} INTERFACE ${ga_ik_tree})
  target_link_libraries(${name} INTERFACE ${arg_DEPS})
endfunction()

# ga_ik_test(NAME SOURCES file... [DEPS target...])
# A GoogleTest program whose tests CTest runs one by one. It sees the
# headers of its DEPS and of the testing helpers, nothing else.
# Declares nothing unless GA_IK_BUILD_TESTS is on.
function(ga_ik_test name)
  if(NOT GA_IK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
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
