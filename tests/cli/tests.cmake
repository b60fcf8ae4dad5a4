# The console tool: its parts in-process, and the built program run as a user
# or a script runs it, on small fixtures and on copies of the corpus.

tulvex_add_test(cli_tests SOURCES
  cli/diff_applier.cpp
  cli/unified_diff_test.cpp
  cli/overlay_file_system_test.cpp
  cli/options_test.cpp
  cli/console_windows_test.cpp
  cli/shown_text_test.cpp
  LIBS tulvex_cli
)

# Runs the program in child processes, on pipes and on pseudo-terminals.
if(NOT WIN32)
  tulvex_add_test(cli_tool_tests SOURCES
    cli/diff_applier.cpp
    cli/ram_temp_folder.cpp
    cli/tool_process.cpp
    cli/tree_snapshot.cpp
    cli/demo_project.cpp
    cli/prediction.cpp
    cli/upgrade_tool_test.cpp
    cli/upgrade_tool_terminal_test.cpp
    cli/upgrade_tool_corpus_test.cpp
    cli/upgrade_tool_files_test.cpp
    cli/second_interrupt_test.cpp
    cli/two_runs_test.cpp
    LIBS tulvex_cli util
  )
  target_compile_definitions(cli_tool_tests PRIVATE
    TULVEX_UPGRADE_BINARY="$<TARGET_FILE:tulvex-upgrade>")
  add_dependencies(cli_tool_tests tulvex-upgrade)
endif()
