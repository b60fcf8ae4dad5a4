#include "progress/draw_progress.h"

#include "platform/numbers.h"

namespace tulvex {

void DrawProgress(PictureBox& box, std::int32_t value, std::int32_t minimum, std::int32_t maximum, bool showText) {
    // The lower bound first: with minimum > maximum the value ends at the maximum.
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;

    const std::int16_t percent =
        maximum <= 0 ? std::int16_t{100} : IntToInt16(static_cast<double>(value) / maximum * 100 + 0.5);

    if (!box.autoRedraw()) box.setAutoRedraw(true);
    box.clear();
    if (value <= 0) return;

    const std::int32_t barEnd = CLng(box.scaleWidth() / 100 * percent);
    box.fillBox(0, 0, barEnd, box.scaleHeight(), kBarColour);
    if (!showText) return;

    const std::string text = Str(percent) + " %";
    box.setCurrentX((box.scaleWidth() - box.textWidth(text)) / 2);
    box.setCurrentY((box.scaleHeight() - box.textHeight(text)) / 2);
    // White as soon as the bar reaches the text's left edge.
    box.setForeColour(box.currentX() <= static_cast<double>(barEnd) ? kWhite : kBlack);
    box.print(text);
}

}  // namespace tulvex
