# target_sources(tulvex_gui PRIVATE ...) for Form1, the dialog, message box
