#include "project/list_order.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace tulvex {
namespace {

using Entries = std::vector<std::string>;

TEST(ListOrder, SortsIgnoringCase) {
    EXPECT_EQ(ListOrder({"Zeta.frm", "alpha.bas", "Beta.cls"}),
              (std::vector<std::string>{"alpha.bas", "Beta.cls", "Zeta.frm"}));
}

TEST(ListOrder, EqualTextsKeepTheirFileOrder) {
    // "MAIN.frm" and "main.frm" compare equal; the first added stays first.
    EXPECT_EQ(ListOrder({"main.frm", "b.bas", "MAIN.frm", "", "main.frm"}),
              (std::vector<std::string>{"", "b.bas", "main.frm", "MAIN.frm", "main.frm"}));
}

TEST(ListOrder, FoldsAsciiAndSortsOtherCharactersAfterIt) {
    // "_" (0x5F) sorts after the folded letters' range start but before "a"+; "Ä" after all ASCII.
    EXPECT_EQ(ListOrder({"Äpfel.bas", "Zoo.bas", "_x.bas", "..\\b.frm"}),
              (std::vector<std::string>{"..\\b.frm", "_x.bas", "Zoo.bas", "Äpfel.bas"}));
}

TEST(ListOrder, InsertPositionMatchesTheSortedList) {
    std::vector<std::string> list;
    for (const std::string e : {"b", "A", "c", "a", "B"}) list.insert(list.begin() + ListInsertPosition(list, e), e);
    EXPECT_EQ(list, ListOrder({"b", "A", "c", "a", "B"}));
}

// Every letter of Windows-1252 is folded: the lists sort as the code page's
// bytes with upper case made lower. Entries are given in file order.
TEST(ListOrder, FoldsEveryLetterOfTheCodePage) {
    const struct {
        const char* name;
        Entries fileOrder;
        Entries listed;
    } cases[] = {
        {"umlauts after z, each beside its other case",
         {"Übersicht.frm", "über.frm", "äb.frm", "Zoo.frm", "abc.frm"},
         {"abc.frm", "Zoo.frm", "äb.frm", "über.frm", "Übersicht.frm"}},
        {"upper and lower case compare equal and keep their file order",
         {"ÄRGER.frm", "Ärger2.frm", "ärger.frm", "Öl.bas", "öl.bas", "OEL.bas"},
         {"OEL.bas", "ÄRGER.frm", "ärger.frm", "Ärger2.frm", "Öl.bas", "öl.bas"}},
        {"Ä ä", {"Äb", "äa"}, {"äa", "Äb"}},
        {"ä Ä", {"äb", "Äa"}, {"Äa", "äb"}},
        {"Ö ö", {"Öb", "öa"}, {"öa", "Öb"}},
        {"ö Ö", {"öb", "Öa"}, {"Öa", "öb"}},
        {"Ü ü", {"Üb", "üa"}, {"üa", "Üb"}},
        {"ü Ü", {"üb", "Üa"}, {"Üa", "üb"}},
        {"À à", {"Àb", "àa"}, {"àa", "Àb"}},
        {"à À", {"àb", "Àa"}, {"Àa", "àb"}},
        {"Þ þ", {"Þb", "þa"}, {"þa", "Þb"}},
        {"þ Þ", {"þb", "Þa"}, {"Þa", "þb"}},
        {"Š š", {"Šb", "ša"}, {"ša", "Šb"}},
        {"š Š", {"šb", "Ša"}, {"Ša", "šb"}},
        {"Œ œ", {"Œb", "œa"}, {"œa", "Œb"}},
        {"œ Œ", {"œb", "Œa"}, {"Œa", "œb"}},
        {"Ž ž", {"Žb", "ža"}, {"ža", "Žb"}},
        {"ž Ž", {"žb", "Ža"}, {"Ža", "žb"}},
        {"Ÿ ÿ", {"Ÿb", "ÿa"}, {"ÿa", "Ÿb"}},
        {"ÿ Ÿ", {"ÿb", "Ÿa"}, {"Ÿa", "ÿb"}},
        // × (0xD7) is no letter; ß (0xDF) has no upper case in the code page.
        {"the Latin-1 half", {"ÿ", "Ø", "÷", "ß", "×", "À", "z", "Ÿ"}, {"z", "×", "ß", "À", "÷", "Ø", "ÿ", "Ÿ"}},
        {"the 0x80-0x9F row before the Latin-1 half", {"é", "œ", "Š", "€", "~", "Œ"}, {"~", "€", "Š", "œ", "Œ", "é"}},
        {"characters outside the code page last, by code point, not folded",
         {"ω.frm", "Ω.frm", "ÿ.frm", "€.frm"},
         {"€.frm", "ÿ.frm", "Ω.frm", "ω.frm"}},
        {"bytes that are no UTF-8 after everything", {"\xFF", "Ω", "a\x80", "ab"}, {"ab", "a\x80", "Ω", "\xFF"}},
        {"folder parts",
         {"Module\\modMenü.bas", "frmKunden.frm", "MODULE\\Alt.bas", "_x.bas", "Ärger\\a.bas"},
         {"_x.bas", "frmKunden.frm", "MODULE\\Alt.bas", "Module\\modMenü.bas", "Ärger\\a.bas"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListOrder(c.fileOrder), c.listed);
        // The wizard's list adds the entries one by one.
        Entries added;
        for (const auto& e : c.fileOrder)
            added.insert(added.begin() + static_cast<std::ptrdiff_t>(ListInsertPosition(added, e)), e);
        EXPECT_EQ(added, c.listed);
    }
}

TEST(ListOrder, FoldsTheLettersOfTheRunsCodePage) {
    const struct {
        int codePage;
        Entries entries;
        Entries sorted;
    } cases[] = {
        // By the code page's bytes, upper case folded: Ż (0xAF) as ż (0xBF), after ł (0xB3).
        {1250, {"Żaba.cls", "Łódź.bas", "łąka.frm"}, {"łąka.frm", "Łódź.bas", "Żaba.cls"}},
        // М (0xCC) as м (0xEC), after ж (0xE6); Ё (0xA8) as ё (0xB8).
        {1251, {"Меню.bas", "журнал.frm", "Ёлка.cls", "меню.bas"}, {"Ёлка.cls", "журнал.frm", "Меню.bas", "меню.bas"}},
        {1253, {"Ώρα.cls", "βοήθεια.frm", "Αρχή.bas"}, {"Αρχή.bas", "βοήθεια.frm", "Ώρα.cls"}},
        // Double-byte: by the characters, whatever the order of their bytes (显 0xCFD4 before 菜 0xB2CB).
        {936, {"菜单.bas", "软件.cls", "显示.frm"}, {"显示.frm", "菜单.bas", "软件.cls"}},
        {932,
         {"表示.frm", "ＢＡＳ.bas", "ｂａｓ.bas", "ソフト.cls", "Zz.bas"},
         {"Zz.bas", "ソフト.cls", "表示.frm", "ＢＡＳ.bas", "ｂａｓ.bas"}},
        {950, {"選單.bas", "軟體.cls", "功能.frm"}, {"功能.frm", "軟體.cls", "選單.bas"}},
        // The letters of each code page beyond ASCII, each case beside its
        // other one (as names fold, name_case.h). Thai and Hebrew have no
        // letter case: by their bytes, after ASCII.
        {874, {"ขา.frm", "กา.frm", "Zz.frm"}, {"Zz.frm", "กา.frm", "ขา.frm"}},
        {1250,
         {"Śląsk.frm", "źródło.bas", "Źdźbło.cls", "ślad.frm", "Łąka.frm", "łoś.bas"},
         {"ślad.frm", "Śląsk.frm", "Źdźbło.cls", "źródło.bas", "łoś.bas", "Łąka.frm"}},
        // Я (0xDF) as я (0xFF), the last letter; Ђ (0x80) as ђ (0x90).
        {1251,
         {"Яблоко.frm", "ящик.bas", "Юг.cls", "юла.bas", "Ђак.frm", "ђаци.frm"},
         {"Ђак.frm", "ђаци.frm", "Юг.cls", "юла.bas", "Яблоко.frm", "ящик.bas"}},
        {1253,
         {"Ωμέγα.frm", "ωδή.bas", "Ψάρι.cls", "ψηλά.bas", "Ϊνα.frm", "ϊον.frm"},
         {"Ψάρι.cls", "ψηλά.bas", "ωδή.bas", "Ωμέγα.frm", "Ϊνα.frm", "ϊον.frm"}},
        // İ and ı have no other case in Windows' names: each sorts as itself.
        {1254,
         {"Şeker.frm", "şalter.bas", "Ğemi.cls", "ğol.cls", "İnce.frm", "ılık.frm", "ice.frm"},
         {"ice.frm", "İnce.frm", "Ğemi.cls", "ğol.cls", "ılık.frm", "şalter.bas", "Şeker.frm"}},
        {1255, {"ב.frm", "א.frm", "Zz.frm"}, {"Zz.frm", "א.frm", "ב.frm"}},
        {1256, {"Œuvre.frm", "œil.bas", "ب.cls", "Zz.bas"}, {"Zz.bas", "œil.bas", "Œuvre.frm", "ب.cls"}},
        {1257,
         {"Žodis.frm", "žalia.bas", "Ąžuolas.cls", "ąsa.bas", "Ųa.frm", "ųb.frm"},
         {"ąsa.bas", "Ąžuolas.cls", "Ųa.frm", "ųb.frm", "žalia.bas", "Žodis.frm"}},
        {1258,
         {"Ươn.frm", "ưa.bas", "Đá.cls", "đen.bas", "Ơb.frm", "ơa.frm"},
         {"đen.bas", "Đá.cls", "ơa.frm", "Ơb.frm", "ưa.bas", "Ươn.frm"}},
        {932,
         {"Яма.frm", "ящик.bas", "ＺＥＴＡ.cls", "ｚｅｔ.bas", "Ωα.frm", "ωβ.frm"},
         {"Ωα.frm", "ωβ.frm", "Яма.frm", "ящик.bas", "ｚｅｔ.bas", "ＺＥＴＡ.cls"}},
        {936, {"Яб.frm", "яа.bas", "Ⅹb.cls", "ⅹa.cls"}, {"яа.bas", "Яб.frm", "ⅹa.cls", "Ⅹb.cls"}},
        {949, {"Ⓩb.frm", "ⓩa.bas", "Łb.cls", "ła.cls"}, {"ła.cls", "Łb.cls", "ⓩa.bas", "Ⓩb.frm"}},
        {950, {"Ωb.frm", "ωa.bas", "Ⅸb.cls", "ⅸa.cls"}, {"ωa.bas", "Ωb.frm", "ⅸa.cls", "Ⅸb.cls"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        const RunCodePageScope scope(c.codePage);
        EXPECT_EQ(ListOrder(c.entries), c.sorted);
    }
}

}  // namespace
}  // namespace tulvex
