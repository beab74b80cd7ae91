# The install step and the Debian package: the installed tree with its icon,
# menu entry, metainfo and manual page checked by the desktop's own tools; the
# package built with CPack, inspected, linted, and its binary run on Xvfb.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(install_test_args --build ${CMAKE_BINARY_DIR} --version ${PROJECT_VERSION}
                        --cmake ${CMAKE_COMMAND} --cpack ${CMAKE_CPACK_COMMAND}
                        --module-dir ${VELMORA_MODULE_DIR})
  if(WINSYS_WAYLAND)
    list(APPEND install_test_args --wayland)
  endif()
  add_test(NAME install_tree
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/install/test_install.py
            ${install_test_args})
  # 77: a tool is not installed.
  set_tests_properties(install_tree PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS install)
  # The package's binary is run on Xvfb, so it needs the X11 display.
  if(WINSYS_X11)
    add_test(NAME install_package
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/install/test_package.py
              ${install_test_args})
    # 77: a tool is not installed, or this is the sanitizer build.
    set_tests_properties(install_package
                         PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS install)
    if(VELMORA_SANITIZE)
      set_tests_properties(install_package PROPERTIES ENVIRONMENT VELMORA_SANITIZE=1)
    endif()
  endif()
endif()
