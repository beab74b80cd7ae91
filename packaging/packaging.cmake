# Velmora installed as a desktop program, and its Debian package.
# `cmake --install` puts the binary, its accessibility module, the menu entry, the icon (the SVG and
# PNGs rendered from it at build time), the AppStream metainfo, the manual
# page and (po/po.cmake) the window system's catalogues under the GNUInstallDirs of
# CMAKE_INSTALL_PREFIX; CPack packs that same
# tree into a .deb and adds what Debian asks of a package (debian_files.cmake).
include(GNUInstallDirs) # already, for VELMORA_MODULE_DIR (CMakeLists.txt)

# The release. Its version is project()'s; these fill in the metainfo, the
# manual page and the package.
set(VELMORA_RELEASE_DATE 2026-12-23)
set(VELMORA_LICENSE MIT) # the text is in packaging/copyright
set(VELMORA_MAINTAINER "The Velmora developers <velmora@example.org>")
# The AppStream component. The menu entry keeps the program's name,
# velmora.desktop, which is also the X window's class (WM_CLASS "velmora").
set(VELMORA_APP_ID org.velmora.velmora)

# Folders made by the install are 0755 whatever the umask: the package's
# tree is this tree.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The accessibility bridge, a module only the program loads: no soname, and
# not executable, as Debian wants of shared objects.
install(TARGETS velmora-a11y LIBRARY DESTINATION ${VELMORA_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The Wayland display, loaded the same way when the session names a compositor.
if(WINSYS_WAYLAND)
  install(TARGETS velmora-wayland LIBRARY DESTINATION ${VELMORA_MODULE_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

set(data ${CMAKE_SOURCE_DIR}/data)
set(generated ${CMAKE_BINARY_DIR}/data)
install(FILES ${data}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${data}/velmora.metainfo.xml.in ${generated}/velmora.metainfo.xml @ONLY)
install(FILES ${generated}/velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(${data}/velmora.1.in ${generated}/velmora.1 @ONLY)
install(FILES ${generated}/velmora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icon: the drawing itself, for any size, and the fixed sizes of the
# hicolor theme's application icons, rendered from it.
find_program(VELMORA_RSVG_CONVERT rsvg-convert REQUIRED)
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${data}/velmora.svg DESTINATION ${icons}/scalable/apps)
set(pngs)
foreach(size 16 24 32 48 64 128 256)
  set(png ${generated}/icons/${size}x${size}/velmora.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/icons/${size}x${size}
    COMMAND ${VELMORA_RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
            ${data}/velmora.svg
    DEPENDS ${data}/velmora.svg
    COMMENT "Rendering the ${size} px icon" VERBATIM)
  list(APPEND pngs ${png})
  install(FILES ${png} DESTINATION ${icons}/${size}x${size}/apps)
endforeach()
add_custom_target(velmora_icons ALL DEPENDS ${pngs})

# The package's changelog entry is dated in the form Debian's changelogs use.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${VELMORA_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE VELMORA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

# The Debian package: `cpack` in the build folder (scripts/package) writes
# velmora_<version>_<architecture>.deb there. Its dependencies come from the
# binary's libraries (dpkg-shlibdeps); libXcursor is loaded at run time for
# the user's cursor theme, and the core cursors serve without it. libXrandr,
# loaded at run time too, tells which monitor is the primary one, where
# windows open: without it they would open at the corner of the whole screen.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy a line of text from an edit box into a label")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmora is a small desktop program with a single window: an edit box to
type into, a bordered label below it and a copy button. Each press of the
button copies the whole text of the edit box into the label. Closing the
window ends the program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMORA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libxrandr2)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libxcursor1)
if(WINSYS_WAYLAND)
  # libdecor draws the frame with it where the compositor draws none.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libdecor-0-plugin-1-cairo")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
# For debian_files.cmake, which CPack runs with its own variables only.
set(CPACK_VELMORA_STRIP ${CMAKE_STRIP})
set(CPACK_VELMORA_MODULES ${VELMORA_MODULE_DIR}/velmora-a11y.so)
if(WINSYS_WAYLAND)
  list(APPEND CPACK_VELMORA_MODULES ${VELMORA_MODULE_DIR}/velmora-wayland.so)
endif()
set(CPACK_VELMORA_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/copyright)
set(CPACK_VELMORA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(CPACK_VELMORA_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_VELMORA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/velmora)
include(CPack)
