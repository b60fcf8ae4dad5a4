#pragma once

#include <cmath>

namespace tulvex::qt {

// Designed positions and sizes are in twips, 1440 per logical inch. Qt's
// widget coordinates are device-independent pixels, which follow the screen's
// logical DPI (96 DPI: 15 twips per pixel), so the layout scales with the
// user's DPI setting just as the designed form would.
inline constexpr double TwipsPerInch = 1440.0;

// Nearest whole pixel, ties to even.
inline int TwipsToPixels(int twips, double logicalDpi) {
    return static_cast<int>(std::nearbyint(twips * logicalDpi / TwipsPerInch));
}

}  // namespace tulvex::qt
