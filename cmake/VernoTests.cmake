# GoogleTest from Debian's source tree, built with the same compiler as the
# code under test, so the same tests run natively and, cross-built, under Wine.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Tests run with the fixtures folder known, and under Wine in a private prefix
# inside the build tree, so a test run never touches the user's own Wine.
set(VERNO_FIXTURES ${CMAKE_SOURCE_DIR}/tests/fixtures)
set(VERNO_TEST_ENV "VERNO_FIXTURES=${VERNO_FIXTURES}")
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(VERNO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Private Wine prefix of the tests")
  list(APPEND VERNO_TEST_ENV
    "WINEPREFIX=${VERNO_WINEPREFIX}" "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=")
endif()

# One test program per subsystem folder of tests/; each *_test.cpp in it joins.
function(verno_test_suite name)
  file(GLOB srcs CONFIGURE_DEPENDS tests/${name}/*_test.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix_test\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_win_test\\.cpp$")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE verno_core GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE tests)
  add_test(NAME ${name} COMMAND ${name}_tests --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${VERNO_TEST_ENV}"
    TIMEOUT 600)
endfunction()

foreach(suite support engine batch settings shell cli)
  verno_test_suite(${suite})
endforeach()
if(TARGET cli_tests AND TARGET verno_cli_units)
  target_link_libraries(cli_tests PRIVATE verno_cli_units)
  add_dependencies(cli_tests verno_cli)  # the end-to-end tests run the tool beside them
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/ui/CMakeLists.txt)
  add_subdirectory(tests/ui)
endif()

# The install step and its manual page, on systems that have man pages; the
# pre-commit hooks run by pre-commit on a scratch repository.
if(NOT WIN32 AND TARGET verno_cli)
  add_test(NAME install COMMAND sh ${CMAKE_SOURCE_DIR}/tests/cli/install_test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME pre_commit
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/cli/pre_commit_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(install pre_commit PROPERTIES TIMEOUT 120)
endif()

# The Windows ZIP holds what a user unpacks: both programs and their files.
if(TARGET verno_zip)
  add_test(NAME package_zip COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DZIP=${VERNO_ZIP}
           -P ${CMAKE_SOURCE_DIR}/tests/cli/package_zip.cmake)
  set_tests_properties(package_zip PROPERTIES TIMEOUT 300)
endif()
