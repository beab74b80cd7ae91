# What scripts/bench runs: the two floor programs, the driver that starts and
# watches them on an X server, and the huge paste on the headless display.
# Without the X11 display only the last is built.
add_executable(paste_bench ${CMAKE_CURRENT_LIST_DIR}/paste_bench.cpp)
target_link_libraries(paste_bench PRIVATE winsys winsys_headless)
set_target_properties(paste_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

if(NOT WINSYS_X11)
  return()
endif()

pkg_check_modules(BENCH_X11 REQUIRED IMPORTED_TARGET x11 xdamage xtst)

add_executable(floor_xlib_core ${CMAKE_CURRENT_LIST_DIR}/floors/xlib_core.cpp)
target_link_libraries(floor_xlib_core PRIVATE PkgConfig::X11)
# Not even the C++ library, which the linker would otherwise load unused.
target_link_options(floor_xlib_core PRIVATE -Wl,--as-needed)

add_executable(floor_xlib_cairo_pango ${CMAKE_CURRENT_LIST_DIR}/floors/xlib_cairo_pango.cpp)
target_link_libraries(floor_xlib_cairo_pango PRIVATE PkgConfig::CAIRO PkgConfig::PANGO
                                                     PkgConfig::X11)

add_executable(bench_driver ${CMAKE_CURRENT_LIST_DIR}/driver.cpp)
target_link_libraries(bench_driver PRIVATE PkgConfig::BENCH_X11)

set_target_properties(floor_xlib_core floor_xlib_cairo_pango bench_driver
                      PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# One short round of the benchmark, so that the driver cannot rot. Not under
# the sanitizers: callgrind cannot run their binaries, and nothing is timed.
find_package(Python3 COMPONENTS Interpreter)
if(VELMORA_TESTS AND NOT VELMORA_SANITIZE AND Python3_Interpreter_FOUND)
  add_test(NAME bench_smoke
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run --smoke ${CMAKE_BINARY_DIR})
  set_tests_properties(bench_smoke PROPERTIES TIMEOUT 300 LABELS bench)
  # The Wayland display's side, on a headless sway (skipped, 77, without one).
  if(WINSYS_WAYLAND AND TARGET wl_input)
    add_test(NAME bench_wayland_smoke
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/wayland --smoke ${CMAKE_BINARY_DIR})
    set_tests_properties(bench_wayland_smoke PROPERTIES TIMEOUT 300 LABELS bench
                         SKIP_RETURN_CODE 77)
  endif()
endif()
