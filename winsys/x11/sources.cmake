# The X11 display's sources, for winsys/CMakeLists.txt.
set(WINSYS_X11_SOURCES
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_atoms.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_clipboard.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_display.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_event_loop.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_keyboard.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_parse.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_property.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_settings.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_signals.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_surface.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_synthetic.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_text.cpp
  ${CMAKE_SOURCE_DIR}/winsys/x11/x11_window.cpp
)
