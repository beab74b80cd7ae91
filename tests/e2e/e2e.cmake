# End-to-end tests: the real program on a private Xvfb (mostly with openbox),
# driven with xdotool and checked with xprop, xwininfo and screenshots. Each
# script starts and stops its own X server, so they can run in parallel.
# They need the X11 display.
find_package(Python3 COMPONENTS Interpreter)
# Debian's python3-* packages (python3-xlib) are installed for the system's
# interpreter, which another python3 earlier on PATH would not see.
find_program(VELMORA_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(VELMORA_SYSTEM_PYTHON3)
  set(Python3_EXECUTABLE ${VELMORA_SYSTEM_PYTHON3})
  set(Python3_Interpreter_FOUND TRUE)
endif()
if(WINSYS_X11 AND Python3_Interpreter_FOUND)
  foreach(name window drawing copy clipboard focus keyboard im_server_death show_states closing
               idle settings scale
               wheel synthetic frame_extents monitors)
    add_test(NAME e2e_${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_${name}.py
              $<TARGET_FILE:velmora>)
    # 77: the X tools are not installed.
    set_tests_properties(e2e_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS e2e)
  endforeach()
  # The conformance table, run by its own program (tests/conformance/).
  add_test(NAME e2e_conformance
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_conformance.py
            $<TARGET_FILE:winsys-conformance>)
  set_tests_properties(e2e_conformance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS e2e)
  # Hostile environments and cut connections: a sweep of some 700 runs.
  foreach(name connection environment)
    add_test(NAME e2e_${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_${name}.py
              $<TARGET_FILE:velmora>)
    set_tests_properties(e2e_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS e2e)
  endforeach()
endif()

# The edit box's menu in German on X11, against what this helper draws of
# it on the headless display. Beside the program, to find the same catalogues.
if(WINSYS_X11 AND Python3_Interpreter_FOUND)
  add_executable(velmora-menu-shot ${CMAKE_CURRENT_SOURCE_DIR}/e2e/menu_shot.cpp)
  target_link_libraries(velmora-menu-shot PRIVATE velmora_program framework winsys_headless)
  winsys_a11y_export_for_module(velmora-menu-shot)
  set_target_properties(velmora-menu-shot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_test(NAME e2e_menu_language
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_menu_language.py
            $<TARGET_FILE:velmora> $<TARGET_FILE:velmora-menu-shot> ${CMAKE_SOURCE_DIR}/po)
  set_tests_properties(e2e_menu_language PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS e2e)
endif()

# Joining the loop on X11, with a small client of the window system.
if(WINSYS_X11 AND Python3_Interpreter_FOUND)
  add_executable(loop_probe ${CMAKE_CURRENT_SOURCE_DIR}/e2e/loop_probe.cpp)
  target_link_libraries(loop_probe PRIVATE winsys_displays)
  add_test(NAME e2e_loop
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_loop.py
            $<TARGET_FILE:loop_probe>)
  set_tests_properties(e2e_loop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS e2e)
endif()

# Screen readers: pyatspi is Debian's, so the test runs with Debian's Python
# whichever Python the build found.
find_program(VELMORA_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(WINSYS_X11 AND VELMORA_SYSTEM_PYTHON3)
  add_test(NAME e2e_accessibility
    COMMAND ${VELMORA_SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_accessibility.py
            $<TARGET_FILE:velmora>)
  set_tests_properties(e2e_accessibility PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS e2e)
  # orca itself, reading the program as a blind user meets it.
  add_test(NAME e2e_orca
    COMMAND ${VELMORA_SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_orca.py
            $<TARGET_FILE:velmora>)
  set_tests_properties(e2e_orca PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS e2e)
endif()
