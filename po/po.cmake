# The window system's catalogues: po/<language>.po for each language of
# po/LINGUAS, compiled with msgfmt into locale/<language>/LC_MESSAGES/ of the
# build folder, where the program looks first (beside itself), and installed
# into the locale folder, where an installed program looks from its bin/.
# po/velmora-winsys.pot is the template of the words in the sources that
# po/POTFILES lists; `ninja velmora-winsys-pot` makes it again.
find_program(VELMORA_MSGFMT msgfmt)
if(NOT VELMORA_MSGFMT)
  message(FATAL_ERROR "msgfmt is needed for the catalogues: install gettext")
endif()

set(VELMORA_TEXT_DOMAIN velmora-winsys) # as winsys/core/translate.h names it
set(VELMORA_PO_DIR ${CMAKE_CURRENT_LIST_DIR})
file(STRINGS ${VELMORA_PO_DIR}/LINGUAS VELMORA_LANGUAGES REGEX "^[^#]")
set(catalogues)
foreach(language ${VELMORA_LANGUAGES})
  set(folder ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  set(mo ${folder}/${VELMORA_TEXT_DOMAIN}.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${VELMORA_MSGFMT} --check --output-file=${mo} ${VELMORA_PO_DIR}/${language}.po
    DEPENDS ${VELMORA_PO_DIR}/${language}.po
    COMMENT "Compiling the ${language} catalogue" VERBATIM)
  list(APPEND catalogues ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
add_custom_target(velmora_catalogues ALL DEPENDS ${catalogues})
# Whatever runs the window system from the build folder finds them there.
add_dependencies(winsys velmora_catalogues)

find_program(VELMORA_XGETTEXT xgettext)
if(VELMORA_XGETTEXT)
  file(STRINGS ${VELMORA_PO_DIR}/POTFILES pot_sources REGEX "^[^#]")
  add_custom_target(velmora-winsys-pot
    COMMAND ${VELMORA_XGETTEXT} --language=C++ --keyword= --keyword=translate
            --from-code=UTF-8 --add-location=file --package-name=velmora
            --package-version=${PROJECT_VERSION} --output=${VELMORA_PO_DIR}/${VELMORA_TEXT_DOMAIN}.pot
            ${pot_sources}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
endif()
