# Run by CPack on the package's tree after the install, before packing: does
# what Debian asks of a package and a plain install does not. The binary and
# its modules are stripped of its symbols, its debugging information (and with it the build's
# paths) and its .comment and .note sections, as dh_strip would; the copyright
# and the changelog go to /usr/share/doc/velmora; the manual page and the
# changelog are compressed with gzip -9n (no name or time stamp).
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT EXISTS ${root}/bin/velmora)
  message(FATAL_ERROR "no package tree at ${root}")
endif()

execute_process(COMMAND ${CPACK_VELMORA_STRIP} --remove-section=.comment --remove-section=.note
                        ${root}/bin/velmora COMMAND_ERROR_IS_FATAL ANY)
# The modules keep the symbols they are bound by (their entry, what they need
# of the program), as dh_strip leaves a shared object.
foreach(module ${CPACK_VELMORA_MODULES})
  execute_process(COMMAND ${CPACK_VELMORA_STRIP} --strip-unneeded --remove-section=.comment
                          --remove-section=.note ${root}/${module}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(doc ${root}/${CPACK_VELMORA_DOCDIR})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_VELMORA_COPYRIGHT} ${doc}/copyright)
file(COPY_FILE ${CPACK_VELMORA_CHANGELOG} ${doc}/changelog)

foreach(file ${doc}/changelog ${root}/${CPACK_VELMORA_MANDIR}/man1/velmora.1)
  execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(CHMOD_RECURSE ${doc} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
