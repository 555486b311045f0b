# cmake --install: the console tool and its manual page into the prefix
# (bin/verno, share/man/man1/verno.1; on Windows bin/verno-cli.exe).
include(GNUInstallDirs)
if(TARGET verno_cli)
  install(TARGETS verno_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/docs/verno.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
