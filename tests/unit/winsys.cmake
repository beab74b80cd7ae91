# The window system on its own, on the headless display.
add_executable(winsys_test
  ${CMAKE_CURRENT_LIST_DIR}/winsys_test.cpp
)
target_link_libraries(winsys_test PRIVATE headless_session GTest::gtest_main)
gtest_discover_tests(winsys_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The edit box, its text model, the popup menu and the display's other events,
# on the headless display.
foreach(name edit_test edit_model_test menu_test display_events_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE headless_session GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
endforeach()

# Pure parts of the window system, no display needed: the keysym table and
# the text conversions.
foreach(name keysyms_test text_codec_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_include_directories(${name} PRIVATE ${XKBCOMMON_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE winsys GTest::gtest_main)
  gtest_discover_tests(${name})
endforeach()
