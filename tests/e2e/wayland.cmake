# End-to-end tests on Wayland: real compositors started headless by each
# test (sway, and weston for client-side decorations), driven by wl_input, a
# virtual pointer and keyboard of our own. The tests of the program need its
# Wayland display; the harness's own tests run on a native client without it.
pkg_check_modules(WL_INPUT IMPORTED_TARGET wayland-client xkbcommon)
find_program(WAYLAND_SCANNER wayland-scanner)
if(NOT WL_INPUT_FOUND OR NOT WAYLAND_SCANNER OR NOT Python3_Interpreter_FOUND)
  message(STATUS "Wayland end-to-end tests: off (wayland-client, xkbcommon or wayland-scanner missing)")
  return()
endif()

set(wl_input_generated ${CMAKE_CURRENT_BINARY_DIR}/wl_input_protocols)
file(MAKE_DIRECTORY ${wl_input_generated})
set(wl_input_sources ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wl_input.cpp)
foreach(protocol wlr-virtual-pointer-unstable-v1 virtual-keyboard-unstable-v1 fake-input)
  set(xml ${CMAKE_CURRENT_SOURCE_DIR}/e2e/protocols/${protocol}.xml)
  add_custom_command(
    OUTPUT ${wl_input_generated}/${protocol}-client-protocol.h ${wl_input_generated}/${protocol}.c
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${wl_input_generated}/${protocol}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${wl_input_generated}/${protocol}.c
    DEPENDS ${xml} VERBATIM)
  list(APPEND wl_input_sources ${wl_input_generated}/${protocol}-client-protocol.h
       ${wl_input_generated}/${protocol}.c)
endforeach()
# wayland-scanner writes C.
enable_language(C)
add_executable(wl_input ${wl_input_sources})
target_include_directories(wl_input PRIVATE ${wl_input_generated})
target_link_libraries(wl_input PRIVATE PkgConfig::WL_INPUT)

# wl_offer, a selection owner that offers many types, through the data device
# and the primary selection, with a window of xdg-shell for the keyboard's serial.
pkg_get_variable(WL_PROTOCOLS_DIR wayland-protocols pkgdatadir)
set(wl_offer_generated ${CMAKE_CURRENT_BINARY_DIR}/wl_offer_protocols)
file(MAKE_DIRECTORY ${wl_offer_generated})
set(wl_offer_sources ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wl_offer.cpp)
foreach(xml stable/xdg-shell/xdg-shell.xml
            unstable/primary-selection/primary-selection-unstable-v1.xml)
  get_filename_component(protocol ${xml} NAME_WE)
  add_custom_command(
    OUTPUT ${wl_offer_generated}/${protocol}-client-protocol.h ${wl_offer_generated}/${protocol}.c
    COMMAND ${WAYLAND_SCANNER} client-header ${WL_PROTOCOLS_DIR}/${xml}
            ${wl_offer_generated}/${protocol}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${WL_PROTOCOLS_DIR}/${xml}
            ${wl_offer_generated}/${protocol}.c
    DEPENDS ${WL_PROTOCOLS_DIR}/${xml} VERBATIM)
  list(APPEND wl_offer_sources ${wl_offer_generated}/${protocol}-client-protocol.h
       ${wl_offer_generated}/${protocol}.c)
endforeach()
add_executable(wl_offer ${wl_offer_sources})
target_include_directories(wl_offer PRIVATE ${wl_offer_generated})
target_link_libraries(wl_offer PRIVATE PkgConfig::WL_INPUT)

add_test(NAME e2e_wl_harness
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_wl_harness.py
          - $<TARGET_FILE:wl_input>)
# 77: no compositor installed (never on CI).
set_tests_properties(e2e_wl_harness PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS e2e)

if(WINSYS_WAYLAND)
  foreach(name window drawing copy focus clipboard show_states idle decorations settings
               connection environment desktops desktop_look desktop_scales touch
               input_method accessibility)
    add_test(NAME e2e_wl_${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_wl_${name}.py
              $<TARGET_FILE:velmora> $<TARGET_FILE:wl_input>)
    set_tests_properties(e2e_wl_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS e2e)
  endforeach()
  # The conformance table, run by its own program (tests/conformance/).
  add_test(NAME e2e_wl_conformance
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_wl_conformance.py
            $<TARGET_FILE:winsys-conformance> $<TARGET_FILE:wl_input>)
  set_tests_properties(e2e_wl_conformance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS e2e)
  # GNOME Shell and KWin with their portals and IBus are whole desktops: one
  # at a time, so that a loaded machine does not starve them.
  set_tests_properties(e2e_wl_desktops e2e_wl_desktop_look e2e_wl_desktop_scales e2e_wl_touch
                       e2e_wl_input_method PROPERTIES RUN_SERIAL TRUE)
endif()
