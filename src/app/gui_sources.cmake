# The main window, the open-file dialog, the Qt message box and the wizard.
target_sources(tulvex_gui PRIVATE
  app/form1.cpp
  app/form1.h
  app/open_dialog.cpp
  app/open_dialog.h
  app/open_dialog_filter.h
  app/termination_signals.cpp
  app/termination_signals.h
  app/wizard_application.cpp
  app/wizard_application.h
  app/resources/form1_pictures.qrc
  platform/qt/german_translation.cpp
  platform/qt/german_translation.h
  platform/qt/message_box_qt.cpp
  platform/qt/message_box_qt.h
  platform/qt/twips.h
)

add_executable(tulvex-wizard app/main_wizard.cpp)
target_link_libraries(tulvex-wizard PRIVATE tulvex_gui)
