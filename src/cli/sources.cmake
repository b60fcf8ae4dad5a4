# The console tool: a third face of the conversion run, for scripts and
# machines without a display. It links the core only, never Qt.
target_sources(tulvex_core PRIVATE platform/overlay_file_system.cpp)

add_library(tulvex_cli STATIC
  cli/console_picture_box.cpp
  cli/console_windows.cpp
  cli/dry_run_report.cpp
  cli/options.cpp
  cli/progress_line.cpp
  cli/shown_text.cpp
  cli/terminal.cpp
  cli/unified_diff.cpp
  cli/upgrade_tool.cpp
)
find_package(Threads REQUIRED)
target_link_libraries(tulvex_cli PUBLIC tulvex_core Threads::Threads)
target_compile_definitions(tulvex_cli PRIVATE TULVEX_VERSION="${PROJECT_VERSION}")
if(WIN32)
  target_link_libraries(tulvex_cli PUBLIC shell32)
endif()

add_executable(tulvex-upgrade cli/main.cpp)
target_link_libraries(tulvex-upgrade PRIVATE tulvex_cli)
# No Qt here: the wizard's automatic moc has nothing to do in these targets.
set_target_properties(tulvex_cli tulvex-upgrade PROPERTIES AUTOMOC OFF AUTORCC OFF)

