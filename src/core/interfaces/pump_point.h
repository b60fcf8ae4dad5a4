#pragma once

namespace tulvex {

// Where the conversion engine pumps events: after each line the rewriter
// reads, or at any other point (once per member in the run, and around each
// member in the rewriter). At either point a front end may skip the pump when
// it handled events a moment ago: the engine tests the abort flag after every
// pump, so an abort is still seen at the next pump that does handle events,
// within a few milliseconds. A front end must make the first pump after the
// progress window is shown a real one, so the window is painted.
//
// It lives down here, beside the other window interfaces, so that an event
// pump can be written without knowing the conversion engine.
enum class PumpPoint { AfterLine, Other };

}  // namespace tulvex
