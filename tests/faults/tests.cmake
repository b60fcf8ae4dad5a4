# Faults of the real world, end to end through the built console tool: the
# process killed at every file operation, and the kernel itself refusing
# (an immutable file, a full disk). Linux only: they need fork, SIGKILL,
# file attributes and tmpfs.

if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  tulvex_add_test(fault_tool_tests SOURCES
    faults/tool_runner.cpp
    faults/sweep_checks.cpp
    faults/kill_sweep_test.cpp
    faults/kernel_refusal_test.cpp
    LIBS tulvex_core
  )
  target_compile_definitions(fault_tool_tests PRIVATE
    TULVEX_UPGRADE_BINARY="$<TARGET_FILE:tulvex-upgrade>")
  add_dependencies(fault_tool_tests tulvex-upgrade)
endif()

# Inputs with which the fuzz targets found faults, on every platform.
tulvex_add_test(fuzz_findings_tests SOURCES
  faults/fuzz_findings_test.cpp
  LIBS tulvex_core
)
