# The whole program and the window system, on the headless display.
add_library(headless_session STATIC ${CMAKE_CURRENT_LIST_DIR}/headless_session.cpp)
target_link_libraries(headless_session PUBLIC framework GTest::gtest)

add_executable(program_test ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp)
target_link_libraries(program_test PRIVATE velmora_program headless_session GTest::gtest_main)
gtest_discover_tests(program_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
