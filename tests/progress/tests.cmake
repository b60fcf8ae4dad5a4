# The bar painter's arithmetic needs no window toolkit.
tulvex_add_test(progress_core_tests SOURCES
  progress/draw_progress_test.cpp
)

# The progress window, the Qt picture box and the event pump.
tulvex_add_test(progress_gui_tests SOURCES
  progress/qt_test_app.cpp
  progress/picture_box_qt_test.cpp
  progress/pump_events_test.cpp
  progress/frm_progress_test.cpp
  LIBS tulvex_gui
)
