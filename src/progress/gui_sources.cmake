# The progress window and the Qt toolkit pieces it stands on.
target_sources(tulvex_gui PRIVATE
  progress/frm_progress.cpp
  progress/frm_progress.h
  platform/qt/picture_box_qt.cpp
  platform/qt/picture_box_qt.h
  platform/qt/pump_events.cpp
  platform/qt/pump_events.h
)
