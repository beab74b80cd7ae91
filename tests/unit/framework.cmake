# The framework's unit tests. framework_tests needs only the framework and
# the window system; the diagnostics tests come in both configurations.

add_executable(framework_tests
  ${CMAKE_CURRENT_LIST_DIR}/framework_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_message_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_cstring_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_wnd_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_entry_test.cpp
)
target_link_libraries(framework_tests PRIVATE framework GTest::gtest_main)
gtest_discover_tests(framework_tests PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
