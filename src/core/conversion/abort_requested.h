#pragma once

#include <atomic>
#include <cstdint>

// Module1 holds the run's abort flag, the one piece of state that the
// progress window, the console's Ctrl-C handler and the run share. It keeps
// the name of the module the flag has always lived in, so that the places
// that set and read it are easy to find by that name.
namespace tulvex::Module1 {

// 0 (false) or -1 (true). Reset by the conversion run before its first member;
// set by the progress window's abort button, by the console's Ctrl-C handler
// (hence a lock-free atomic, safe in a signal handler) and by the run when a
// member's conversion stops; read by the run and the rewriter after each pump.
extern std::atomic<std::int16_t> AbortRequested;

inline bool IsAbortRequested() { return AbortRequested.load(std::memory_order_relaxed) != 0; }
inline void SetAbortRequested(bool on) { AbortRequested.store(on ? -1 : 0, std::memory_order_relaxed); }

}  // namespace tulvex::Module1
