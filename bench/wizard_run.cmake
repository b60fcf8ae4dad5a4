# The wizard's conversion run timed on its own windows, for the console
# throughput benchmark (bench/console_throughput_bench.sh runs it). Not a
# Google Benchmark program: its name does not end in "_bench".
if(TULVEX_WITH_GUI)
  add_executable(wizard_run_timer wizard_run_timer.cpp)
  target_link_libraries(wizard_run_timer PRIVATE tulvex_qt)
  set_target_properties(wizard_run_timer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
