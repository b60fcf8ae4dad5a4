#pragma once

#include <cstdint>

#include "interfaces/picture_box.h"

namespace tulvex {

inline constexpr Colour kBarColour = 0x00C00000;
inline constexpr Colour kWhite = 0x00FFFFFF;
inline constexpr Colour kBlack = 0x00000000;

// Paints a progress bar with its percentage into the box, from scratch.
// A value of 0 or less leaves the box empty. Errors pass to the caller.
void DrawProgress(PictureBox& box, std::int32_t value, std::int32_t minimum, std::int32_t maximum, bool showText);

}  // namespace tulvex
