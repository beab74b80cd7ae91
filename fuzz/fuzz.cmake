# Fuzz targets for the parsers of outside input. Each target is one file,
# fuzz/<name>.cpp, defining LLVMFuzzerTestOneInput, and one line below with
# the library it exercises; its seed corpus is fuzz/corpus/<name>/ and, when
# there is one, its dictionary fuzz/<name>.dict.
#
# With VELMORA_FUZZ (a clang build, made by scripts/fuzz) each target is a
# libFuzzer binary under ASan and UBSan. In every other build it is a replay
# of its corpus, run by ctest, so that each seed stays a passing input.
set(VELMORA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
add_custom_target(fuzz_targets)

function(velmora_fuzz_target name library)
  set(source ${VELMORA_FUZZ_DIR}/${name}.cpp)
  if(VELMORA_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${source} ${VELMORA_FUZZ_DIR}/replay_main.cpp)
    if(VELMORA_TESTS)
      add_test(NAME fuzz_replay_${name}
        COMMAND fuzz_${name} ${VELMORA_FUZZ_DIR}/corpus/${name})
      set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz)
    endif()
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${library})
  add_dependencies(fuzz_targets fuzz_${name})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

velmora_fuzz_target(settings_file framework) # corda.ini
velmora_fuzz_target(show_command winsys)     # WINSYS_SHOW
velmora_fuzz_target(message_text winsys)     # outside text quoted into messages
velmora_fuzz_target(single_line_text winsys) # pasted text made fit for the edit box
velmora_fuzz_target(app_name framework)      # the application's name from argv[0]
velmora_fuzz_target(text_codec winsys)       # selection data: UTF-8 made valid, Latin-1 both ways
velmora_fuzz_target(incoming_text winsys)    # a selection's text in pieces
velmora_fuzz_target(bus_message winsys_a11y) # the session bus's answers to the accessibility switch's look
if(WINSYS_X11)
  velmora_fuzz_target(xsettings winsys_x11) # _XSETTINGS_SETTINGS of the desktop's manager
  velmora_fuzz_target(x11_properties winsys_x11) # frame extents, WM_STATE, _NET_WM_STATE
  velmora_fuzz_target(preedit winsys_x11)        # an input method's preedit and commits
endif()
