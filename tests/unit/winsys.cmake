# The window system on its own, on the headless display.
add_executable(winsys_test
  ${CMAKE_CURRENT_LIST_DIR}/winsys_test.cpp
)
target_link_libraries(winsys_test PRIVATE headless_session GTest::gtest_main)
gtest_discover_tests(winsys_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The edit box and the popup menu, on the headless display.
foreach(name edit_test menu_test message_text_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE headless_session GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
endforeach()
