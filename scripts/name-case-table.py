#!/usr/bin/env python3
"""Prints the table of src/core/platform/name_case.cpp: every pair of a
lower-case and an upper-case letter that Windows' file systems take for one
letter in a file name, among the characters the supported code pages hold.

Windows compares names through an upper-case table: a letter's simple upper
case, where that upper case's lower case is the letter again. So "ä"/"Ä",
"я"/"Я", "ω"/"Ω" and the full-width "ａ"/"Ａ" are pairs, while "ß" (no single
upper case), "ı", "ſ", "µ" and the final "ς" (whose upper case belongs to
another letter) stand alone. "ɡ" (U+0261) got an upper case only in
Unicode 7.0, after Windows' table was made, and stands alone too.

Usage: python3 scripts/name-case-table.py
"""

PAGES = [874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]
DOUBLE_BYTE = {932, 936, 949, 950}
NEWER_THAN_WINDOWS = {0x0261}


def characters(page):
    codec = "gbk" if page == 936 else "cp%d" % page
    candidates = [bytes([b]) for b in range(0x80, 0x100)]
    if page in DOUBLE_BYTE:
        candidates += [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF)]
    found = set()
    for raw in candidates:
        try:
            text = raw.decode(codec)
        except UnicodeDecodeError:
            continue
        if len(text) == 1:
            found.add(text)
    return found


def upper(c):
    u = c.upper()
    if len(u) == 1 and u != c and u.lower() == c and ord(c) not in NEWER_THAN_WINDOWS:
        return u
    return None


def main():
    held = set().union(*(characters(p) for p in PAGES))
    pairs = {}
    for c in held:
        if upper(c):
            pairs[c] = upper(c)
        lower = c.lower()
        if len(lower) == 1 and upper(lower) == c:
            pairs[lower] = c
    items = sorted(pairs.items(), key=lambda p: ord(p[0]))
    print("    // %d pairs, made by scripts/name-case-table.py." % len(items))
    line = ""
    for lower, up in items:
        entry = "{0x%04X, 0x%04X}," % (ord(lower), ord(up))
        if len(line) + len(entry) + 1 > 116:
            print("    " + line.rstrip())
            line = ""
        line += entry + " "
    if line:
        print("    " + line.rstrip())


if __name__ == "__main__":
    main()
