# End-to-end tests: the real program on a private Xvfb (mostly with openbox),
# driven with xdotool and checked with xprop, xwininfo and screenshots. Each
# script starts and stops its own X server, so they can run in parallel.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  foreach(name window drawing copy clipboard focus keyboard show_states closing idle settings)
    add_test(NAME e2e_${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_${name}.py
              $<TARGET_FILE:velmora>)
    # 77: the X tools are not installed.
    set_tests_properties(e2e_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS e2e)
  endforeach()
  # Hostile environments and cut connections: a sweep of some 700 runs.
  foreach(name connection environment)
    add_test(NAME e2e_${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_${name}.py
              $<TARGET_FILE:velmora>)
    set_tests_properties(e2e_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS e2e)
  endforeach()
endif()
