# The framework's unit tests. framework_tests needs only the framework and
# the window system; the diagnostic configuration is also checked against
# the real program and against the framework built without it.

add_executable(framework_tests
  ${CMAKE_CURRENT_LIST_DIR}/framework_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_message_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_cstring_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_wnd_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_entry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_diagnostics_test.cpp
)
target_link_libraries(framework_tests PRIVATE program_run framework GTest::gtest_main)
gtest_discover_tests(framework_tests PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The program's own objects: theApp is this executable's application.
add_executable(framework_program_diagnostics_tests
  ${CMAKE_CURRENT_LIST_DIR}/framework_program_diagnostics_test.cpp
)
target_link_libraries(framework_program_diagnostics_tests PRIVATE velmora_program program_run
  framework GTest::gtest_main)
gtest_discover_tests(framework_program_diagnostics_tests PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

if(TARGET framework_no_diagnostics)
  add_executable(framework_no_diagnostics_tests
    ${CMAKE_CURRENT_LIST_DIR}/framework_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framework_no_diagnostics_test.cpp
  )
  target_link_libraries(framework_no_diagnostics_tests PRIVATE program_run
    framework_no_diagnostics GTest::gtest_main)
  gtest_discover_tests(framework_no_diagnostics_tests PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
endif()
