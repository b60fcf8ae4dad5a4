#pragma once

#include <string>
#include <string_view>

// Letter case in file names, as Windows' file systems see it: two names are
// one when they differ only in the case of letters, of every letter, not only
// A to Z ("ÄRGER.frm" is "ärger.frm", "ФОРМА.frm" is "Форма.frm", "ΦΟΡΜΑ.frm"
// is "Φορμα.frm"). Windows compares names through a table of upper-case
// letters that is the same whatever the system's language; this is that
// table for every letter that the supported code pages (874, 932, 936, 949,
// 950, 1250 to 1258) can hold, full-width Latin, Greek and Cyrillic of the
// double-byte ones included. It is our own and depends on no locale, so a
// name folds alike on Linux and on Windows.
//
// Names are UTF-8, decoded once from the run's code page. File contents are
// not names: the old names searched in them are ASCII and stay folded as
// ASCII (see text.h).
namespace tulvex {

// The letter that stands for `c` when names are compared ignoring case: its
// upper-case letter where Windows takes the two for one, otherwise `c`.
char32_t FoldedLetter(char32_t c);

// The lower-case letter of the pair that `c` belongs to (the list order puts
// both where the lower-case one goes); `c` itself when it is in no pair.
char32_t LowerCaseLetter(char32_t c);

// The name with every letter folded: two names are one to Windows exactly
// when their folded texts are equal, so the folded text serves as a key.
// Bytes that are no UTF-8 are kept as they are.
std::string FoldedName(std::string_view name);

// Whether two names are one, letter case aside.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tulvex
