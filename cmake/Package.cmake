# The files that stand beside VERNO.exe (the console tool, the preview
# samples, the help page, the read-me) and the Windows ZIP of all of them.
#
# The samples and the read-me get CR LF line ends: they are Windows text
# files, and the preview pane breaks lines only at CR LF. A copy stands next
# to the built program too, so that the program run from the build tree (and
# its GUI tests) finds its samples and help where an installed one would.
#
#   cmake --build <dir> --target verno_zip    ->  <dir>/VERNO-3.12v-win32.zip
if(NOT WIN32 OR NOT TARGET VERNO OR NOT TARGET verno_cli)
  return()
endif()

set(VERNO_PACKAGE_VERSION 3.12v)
set(VERNO_PACKAGE_DATA ${CMAKE_BINARY_DIR}/package-data)
set(VERNO_PACKAGE_ROOT ${CMAKE_BINARY_DIR}/package-root)
set(VERNO_ZIP ${CMAKE_BINARY_DIR}/VERNO-${VERNO_PACKAGE_VERSION}-win32.zip)

# Text files with CR LF (they hold no @name@ to substitute); the help page
# as it stands (a browser reads either).
set(verno_beside_program)
foreach(name preview.c preview.java README-Windows.txt)
  configure_file(${CMAKE_SOURCE_DIR}/data/${name} ${VERNO_PACKAGE_DATA}/${name} @ONLY NEWLINE_STYLE CRLF)
  list(APPEND verno_beside_program ${VERNO_PACKAGE_DATA}/${name})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/data/VERNO.html ${VERNO_PACKAGE_DATA}/VERNO.html COPYONLY)
list(APPEND verno_beside_program ${VERNO_PACKAGE_DATA}/VERNO.html)

add_custom_command(TARGET VERNO POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${verno_beside_program} $<TARGET_FILE_DIR:VERNO>
  COMMENT "Samples and help beside VERNO.exe"
  VERBATIM)

# The archive holds the files at its top: the program, the console tool
# beside it (for editors and scripts: -filter, -check, -diff), the samples,
# the help and the read-me. The programs are stripped of their debugging
# information when a strip tool is at hand.
if(CMAKE_STRIP)
  set(verno_stage_program ${CMAKE_STRIP} --strip-debug -o ${VERNO_PACKAGE_ROOT}/VERNO.exe $<TARGET_FILE:VERNO>)
  set(verno_stage_console ${CMAKE_STRIP} --strip-debug -o ${VERNO_PACKAGE_ROOT}/verno-cli.exe $<TARGET_FILE:verno_cli>)
else()
  set(verno_stage_program ${CMAKE_COMMAND} -E copy $<TARGET_FILE:VERNO> ${VERNO_PACKAGE_ROOT}/VERNO.exe)
  set(verno_stage_console ${CMAKE_COMMAND} -E copy $<TARGET_FILE:verno_cli> ${VERNO_PACKAGE_ROOT}/verno-cli.exe)
endif()
set(verno_zip_members VERNO.exe verno-cli.exe preview.c preview.java VERNO.html README-Windows.txt)

add_custom_command(OUTPUT ${VERNO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VERNO_PACKAGE_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VERNO_PACKAGE_ROOT}
  COMMAND ${verno_stage_program}
  COMMAND ${verno_stage_console}
  COMMAND ${CMAKE_COMMAND} -E copy ${verno_beside_program} ${VERNO_PACKAGE_ROOT}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VERNO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${VERNO_PACKAGE_ROOT}
          ${CMAKE_COMMAND} -E tar cf ${VERNO_ZIP} --format=zip ${verno_zip_members}
  DEPENDS VERNO verno_cli ${verno_beside_program}
  COMMENT "Windows package ${VERNO_ZIP}"
  VERBATIM)
add_custom_target(verno_zip DEPENDS ${VERNO_ZIP})
