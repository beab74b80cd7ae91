# The window system on its own, on the headless display.
add_executable(winsys_test
  ${CMAKE_CURRENT_LIST_DIR}/winsys_test.cpp
)
target_link_libraries(winsys_test PRIVATE headless_session GTest::gtest_main)
gtest_discover_tests(winsys_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The edit box, its text model, the popup menu, popups on several monitors,
# ShowWindow, the desktop's look, the display's other events, joining the
# loop and messages quoting outside text, on the headless display.
foreach(name edit_test edit_model_test menu_test monitors_test show_window_test
             desktop_look_test display_events_test loop_test message_text_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE headless_session GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
endforeach()

# The edit box's menu in other languages, with the build folder's catalogues.
add_executable(menu_language_test ${CMAKE_CURRENT_LIST_DIR}/menu_language_test.cpp)
target_link_libraries(menu_language_test PRIVATE headless_session GTest::gtest_main)
target_compile_definitions(menu_language_test PRIVATE
                           VELMORA_BUILD_LOCALE_DIR="${CMAKE_BINARY_DIR}/locale")
gtest_discover_tests(menu_language_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The catalogues against the sources: complete, current, mnemonics kept.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND VELMORA_XGETTEXT)
  add_test(NAME catalogues
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/catalogues.py ${CMAKE_SOURCE_DIR}
            ${VELMORA_XGETTEXT} ${VELMORA_MSGFMT})
endif()

# Pure parts of the window system, no display needed: the keysym table and
# the text conversions.
foreach(name keysyms_test text_codec_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_include_directories(${name} PRIVATE ${XKBCOMMON_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE winsys_common GTest::gtest_main)
  gtest_discover_tests(${name})
endforeach()

# Choosing the display, from made-up tables and from the build's own.
add_executable(display_choice_test ${CMAKE_CURRENT_LIST_DIR}/display_choice_test.cpp)
target_link_libraries(display_choice_test PRIVATE winsys_displays GTest::gtest_main)
gtest_discover_tests(display_choice_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The conformance table on the headless display (tests/conformance/).
add_executable(conformance_test ${CMAKE_CURRENT_LIST_DIR}/conformance_test.cpp)
target_link_libraries(conformance_test PRIVATE conformance GTest::gtest_main)
gtest_discover_tests(conformance_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The accessibility bridge's character offsets and text boundaries.
add_executable(text_offsets_test ${CMAKE_CURRENT_LIST_DIR}/text_offsets_test.cpp
                                 ${CMAKE_SOURCE_DIR}/winsys/a11y/text_offsets.cpp)
target_link_libraries(text_offsets_test PRIVATE PkgConfig::GLIB GTest::gtest_main)
gtest_discover_tests(text_offsets_test)

# The light look at the session bus: its addresses and its messages.
add_executable(bus_message_test ${CMAKE_CURRENT_LIST_DIR}/bus_message_test.cpp)
target_link_libraries(bus_message_test PRIVATE winsys_a11y GTest::gtest_main)
target_compile_definitions(bus_message_test PRIVATE
  BUS_MESSAGE_SEEDS="${CMAKE_SOURCE_DIR}/fuzz/corpus/bus_message")
gtest_discover_tests(bus_message_test)

# The settings portal's reader: its namespaces as the desktop's look, and
# against a real xdg-desktop-portal on a private session bus.
add_executable(portal_settings_test ${CMAKE_CURRENT_LIST_DIR}/portal_settings_test.cpp)
target_link_libraries(portal_settings_test PRIVATE winsys_portal GTest::gtest_main)
gtest_discover_tests(portal_settings_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")

# The X11 display's parsers of other clients' data, without a server.
if(WINSYS_X11)
  add_executable(x11_parse_test ${CMAKE_CURRENT_LIST_DIR}/x11_parse_test.cpp)
  target_link_libraries(x11_parse_test PRIVATE winsys_x11 GTest::gtest_main)
  gtest_discover_tests(x11_parse_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
  # XSETTINGS, X resources and the environment read as the desktop's look.
  add_executable(x11_look_test ${CMAKE_CURRENT_LIST_DIR}/x11_look_test.cpp)
  target_link_libraries(x11_look_test PRIVATE winsys_x11 GTest::gtest_main)
  # A resource file that names a subpixel order, which must not be read.
  target_compile_definitions(x11_look_test PRIVATE
    X11_LOOK_TEST_INCLUDED="${CMAKE_SOURCE_DIR}/fuzz/corpus/xsettings/resources_text")
  gtest_discover_tests(x11_look_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
endif()

# The accessibility module binds against the programs that load it, and only
# it links gio.
find_program(VELMORA_LDD ldd)
find_package(Python3 COMPONENTS Interpreter)
if(VELMORA_LDD AND Python3_Interpreter_FOUND)
  add_test(NAME module_symbols
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/module_symbols.py
            $<TARGET_FILE:velmora-a11y> $<TARGET_FILE:velmora> $<TARGET_FILE:velmora-headless-demo>)
endif()

# The Wayland display's keymap loading, on real files and xkbcommon.
if(WINSYS_WAYLAND)
  add_executable(wayland_keymap_test ${CMAKE_CURRENT_LIST_DIR}/wayland_keymap_test.cpp)
  target_link_libraries(wayland_keymap_test PRIVATE winsys_wayland GTest::gtest_main)
  gtest_discover_tests(wayland_keymap_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
  # What is kept of an offer's types, and the text type chosen among them.
  add_executable(wayland_offer_types_test ${CMAKE_CURRENT_LIST_DIR}/wayland_offer_types_test.cpp)
  target_link_libraries(wayland_offer_types_test PRIVATE winsys_wayland GTest::gtest_main)
  gtest_discover_tests(wayland_offer_types_test PROPERTIES ENVIRONMENT "${VELMORA_TEST_ENV}")
endif()
if(WINSYS_WAYLAND AND VELMORA_LDD AND Python3_Interpreter_FOUND)
  add_test(NAME wayland_module
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/wayland_module.py
            $<TARGET_FILE:velmora-wayland> $<TARGET_FILE:velmora>)
endif()
