# The main window, the open-file dialog and the Qt message box.
find_package(Qt6 REQUIRED COMPONENTS Test)

tulvex_add_test(app_gui_tests SOURCES
  app/qt_test_app.cpp
  app/form1_test.cpp
  app/open_dialog_test.cpp
  app/message_box_qt_test.cpp
  LIBS tulvex_gui Qt6::Test
)

# Not a test: takes docs/wizard.png from a real window (see the file's head).
add_executable(wizard_screenshot app/wizard_screenshot.cpp)
target_link_libraries(wizard_screenshot PRIVATE tulvex_gui)

# The window titles the X server shows, on an Xvfb the tests start themselves.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(XCB QUIET IMPORTED_TARGET xcb)
endif()
if(XCB_FOUND)
  tulvex_add_test(wizard_x11_tests SOURCES
    app/xvfb_server.cpp
    app/window_titles_x11_test.cpp
    LIBS tulvex_gui PkgConfig::XCB
  )
endif()
