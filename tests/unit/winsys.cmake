# The window system on its own, on the headless display.
add_executable(winsys_test
  ${CMAKE_CURRENT_LIST_DIR}/winsys_test.cpp
)
target_link_libraries(winsys_test PRIVATE headless_session GTest::gtest_main)
gtest_discover_tests(winsys_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The edit box, its text model and the popup menu, on the headless display.
foreach(name edit_test edit_model_test menu_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE headless_session GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
endforeach()

# The X11 display's parsers of other clients' data, without a server.
add_executable(x11_parse_test ${CMAKE_CURRENT_LIST_DIR}/x11_parse_test.cpp)
target_link_libraries(x11_parse_test PRIVATE winsys GTest::gtest_main)
gtest_discover_tests(x11_parse_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
