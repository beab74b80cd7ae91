# The conformance table, its runner, and winsys-conformance: the program the
# end-to-end test runs each case with. Built for the tests only, never installed.
add_library(conformance STATIC
  ${CMAKE_CURRENT_LIST_DIR}/conformance_answers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conformance_cases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conformance_runner.cpp
)
target_link_libraries(conformance PUBLIC winsys_displays)

add_executable(winsys-conformance ${CMAKE_CURRENT_LIST_DIR}/conformance_main.cpp)
target_link_libraries(winsys-conformance PRIVATE conformance)
