# target_sources(tulvex_gui PRIVATE ...) for frmProgress and the Qt picture box
