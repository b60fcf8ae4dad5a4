#pragma once

#include <cstdint>

// The test seam of the file layer. Every operation of the real file system
// (open, each read or write of a block, sync, close, delete, rename, ...)
// passes one checkpoint; tests make the N-th of them fail with a chosen
// error, once or from then on, to prove that nothing is lost at any point.
//
// Setting the environment variable TULVEX_KILL_AT_OPERATION=N ends the
// process with SIGKILL at operation N, for kill tests of the executables.
// TULVEX_HOLD_AT_OPERATION=N with TULVEX_HOLD_FILE=<path> stops the process
// before operation N: it creates that file and waits until the file is gone,
// so that a test can act while the run stands at a chosen point.
namespace tulvex::fault {

// Fails operation `operation` (1-based, counted from now) with `errorNumber`;
// with `persistent` every later operation fails as well.
void Arm(std::uint64_t operation, int errorNumber, bool persistent);
void Disarm();
// Operations counted since the last Arm, Disarm or ResetCount.
std::uint64_t OperationCount();
void ResetCount();

// Called by the file system before each operation.
void Checkpoint();

}  // namespace tulvex::fault
