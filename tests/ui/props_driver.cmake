# The GUI driver of the properties window, the about box and the help. It
# runs through the same wrapper as the main window's driver (a private Wine
# prefix and Xvfb display) and needs the samples and the help page beside
# the program, which cmake/Package.cmake puts there.
#
# Included from tests/ui/CMakeLists.txt:  include(props_driver.cmake)
if(WIN32 AND CMAKE_CROSSCOMPILING AND TARGET VERNO)
  add_executable(props_driver ${CMAKE_CURRENT_LIST_DIR}/props_driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/driver_support.cpp)
  target_compile_definitions(props_driver PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_include_directories(props_driver PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(props_driver PRIVATE advapi32 user32 shell32)
  add_dependencies(props_driver VERNO)

  add_test(NAME ui_props_gui
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_gui_tests
      --driver $<TARGET_FILE:props_driver>
      --program $<TARGET_FILE:VERNO>
      --prefix ${VERNO_WINEPREFIX}
      --work ${CMAKE_BINARY_DIR}/ui-props-work
      --artefacts ${CMAKE_BINARY_DIR}/ui-props-artefacts)
  set_tests_properties(ui_props_gui PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
endif()
