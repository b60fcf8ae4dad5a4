#include "platform/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tulvex {
namespace {

// Texts with line ends and dots now dense, now sparse, now missing, and bytes
// above 127, searched over every range that starts in the first bytes: the
// wide searches take sixteen bytes a step and end with a step that reaches
// back, so every length and every offset of a match within a step matters.
TEST(ByteScan, FindsWhatAPlainSearchFinds) {
    std::mt19937 random(11);
    const std::string special = "\r\n.";
    const std::string other = "aZ \t\xE4\xFF";
    for (const int oneIn : {2, 5, 40, 0}) {
        std::string text(200, 'a');
        for (char& c : text) {
            const bool isSpecial = oneIn != 0 && random() % static_cast<unsigned>(oneIn) == 0;
            c = isSpecial ? special[random() % special.size()] : other[random() % other.size()];
        }
        for (std::size_t from = 0; from < 40; ++from) {
            for (std::size_t to = from; to <= text.size(); ++to) {
                const char* begin = text.data() + from;
                const char* end = text.data() + to;
                const char* lineEnd = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
                const char* dot = std::find(begin, end, '.');
                ASSERT_EQ(FindLineEnd(begin, end), lineEnd)
                    << "density 1/" << oneIn << ", range " << from << ".." << to;
                ASSERT_EQ(FindByte(begin, end, '.'), dot) << "density 1/" << oneIn << ", range " << from << ".." << to;
                ASSERT_EQ(FindByte(begin, end, '\xFF'), std::find(begin, end, '\xFF'));
                // The forms used where sixteen bytes a step are not available.
                ASSERT_EQ(scan::FindLineEndBytewise(begin, end), lineEnd);
                ASSERT_EQ(scan::FindByteBytewise(begin, end, '.'), dot);
            }
        }
    }
}

}  // namespace
}  // namespace tulvex
