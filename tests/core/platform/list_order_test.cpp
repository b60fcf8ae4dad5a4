#include "platform/list_order.h"

#include <gtest/gtest.h>

namespace tulvex {
namespace {

TEST(ListOrder, SortsIgnoringCase) {
    EXPECT_EQ(ListOrder({"Zeta.frm", "alpha.bas", "Beta.cls"}),
              (std::vector<std::string>{"alpha.bas", "Beta.cls", "Zeta.frm"}));
}

TEST(ListOrder, EqualTextsKeepTheirFileOrder) {
    // "MAIN.frm" and "main.frm" compare equal; the first added stays first.
    EXPECT_EQ(ListOrder({"main.frm", "b.bas", "MAIN.frm", "", "main.frm"}),
              (std::vector<std::string>{"", "b.bas", "main.frm", "MAIN.frm", "main.frm"}));
}

TEST(ListOrder, FoldsAsciiAndOrdersOtherCharactersByCodePoint) {
    // "_" (0x5F) sorts after the folded letters' range start but before "a"+; "Ä" after all ASCII.
    EXPECT_EQ(ListOrder({"Äpfel.bas", "Zoo.bas", "_x.bas", "..\\b.frm"}),
              (std::vector<std::string>{"..\\b.frm", "_x.bas", "Zoo.bas", "Äpfel.bas"}));
}

TEST(ListOrder, InsertPositionMatchesTheSortedList) {
    std::vector<std::string> list;
    for (const std::string e : {"b", "A", "c", "a", "B"}) list.insert(list.begin() + ListInsertPosition(list, e), e);
    EXPECT_EQ(list, ListOrder({"b", "A", "c", "a", "B"}));
}

}  // namespace
}  // namespace tulvex
