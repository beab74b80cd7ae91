# The whole program and the window system, on the headless display.
add_library(headless_session STATIC ${CMAKE_CURRENT_LIST_DIR}/headless_session.cpp)
target_link_libraries(headless_session PUBLIC winsys winsys_headless GTest::gtest)
# Calls the framework's entry but links no framework, so that the tests of
# either framework configuration can use it.
add_library(program_run STATIC ${CMAKE_CURRENT_LIST_DIR}/program_run.cpp)
target_link_libraries(program_run PUBLIC headless_session)

add_executable(program_test ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp)
target_link_libraries(program_test PRIVATE velmora_program program_run framework GTest::gtest_main)
gtest_discover_tests(program_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The program at device scales: its layout in logical pixels, drawn crisp.
add_executable(scale_test ${CMAKE_CURRENT_LIST_DIR}/scale_test.cpp)
target_link_libraries(scale_test PRIVATE velmora_program program_run framework GTest::gtest_main)
gtest_discover_tests(scale_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
