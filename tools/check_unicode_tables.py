"""Checks text/unicode_tables.cpp against Python's own Unicode 12.1 character database.

Run with a Python whose unicodedata is 12.1.0 (Python 3.8), from the repository root:
    python3 tools/check_unicode_tables.py [text/unicode_tables.cpp]
Prints what it compared and exits 1 on the first table that disagrees.

unicodedata gives general categories but no binary properties, so Grapheme_Extend is checked
by its derivation (Mn + Me + Other_Grapheme_Extend, with the Other_Grapheme_Extend list of
Unicode 12.1 written out below) and White_Space against its short fixed list.
"""

import re
import sys
import unicodedata

MAX_CODE_POINT = 0x10FFFF
NON_PRINTABLE_CATEGORIES = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}

# Other_Grapheme_Extend in Unicode 12.1 (PropList.txt): the spacing marks, joiners, halfwidth
# sound marks and tags that extend a grapheme without being Mn or Me.
OTHER_GRAPHEME_EXTEND = [
    (0x09BE, 0x09BE), (0x09D7, 0x09D7), (0x0B3E, 0x0B3E), (0x0B57, 0x0B57),
    (0x0BBE, 0x0BBE), (0x0BD7, 0x0BD7), (0x0CC2, 0x0CC2), (0x0CD5, 0x0CD6),
    (0x0D3E, 0x0D3E), (0x0D57, 0x0D57), (0x0DCF, 0x0DCF), (0x0DDF, 0x0DDF),
    (0x1B35, 0x1B35), (0x200C, 0x200C), (0x302E, 0x302F), (0xFF9E, 0xFF9F),
    (0x1133E, 0x1133E), (0x11357, 0x11357), (0x114B0, 0x114B0), (0x114BD, 0x114BD),
    (0x115AF, 0x115AF), (0x1D165, 0x1D165), (0x1D16E, 0x1D172), (0xE0020, 0xE007F),
]

# White_Space in Unicode 12.1 (PropList.txt).
WHITE_SPACE = [
    (0x0009, 0x000D), (0x0020, 0x0020), (0x0085, 0x0085), (0x00A0, 0x00A0),
    (0x1680, 0x1680), (0x2000, 0x200A), (0x2028, 0x2029), (0x202F, 0x202F),
    (0x205F, 0x205F), (0x3000, 0x3000),
]


def expand(ranges):
    return {c for first, last in ranges for c in range(first, last + 1)}


def read_tables(path):
    source = open(path, encoding="utf-8").read()
    tables = {}
    for name, body in re.findall(r"CodePointRange (k\w+)\[\] = \{(.*?)\n\};", source, re.S):
        ranges = [(int(a, 16), int(b, 16))
                  for a, b in re.findall(r"\{0x([0-9A-F]+), 0x([0-9A-F]+)\}", body)]
        # The sentinel after the last range also keeps every range within the code points.
        for (first, last), following in zip(ranges, ranges[1:] + [(MAX_CODE_POINT + 2, 0)]):
            if not first <= last < following[0] - 1:
                sys.exit(f"{name}: range {first:X}..{last:X} is not sorted, disjoint and apart")
        tables[name] = expand(ranges)
    return tables


def compare(name, actual, expected):
    if actual != expected:
        missing = sorted(expected - actual)[:10]
        extra = sorted(actual - expected)[:10]
        sys.exit(f"{name} differs: missing {[hex(c) for c in missing]}, "
                 f"extra {[hex(c) for c in extra]}")
    print(f"{name}: {len(actual)} code points agree")


def main():
    if unicodedata.unidata_version != "12.1.0":
        sys.exit(f"unicodedata is {unicodedata.unidata_version}, not 12.1.0")
    path = sys.argv[1] if len(sys.argv) > 1 else "text/unicode_tables.cpp"
    tables = read_tables(path)
    every = range(MAX_CODE_POINT + 1)
    category = {c: unicodedata.category(chr(c)) for c in every}

    non_printable = {c for c in every if category[c] in NON_PRINTABLE_CATEGORIES} - {0x20}
    compare("NonPrintable vs general categories", tables["kNonPrintable"], non_printable)
    # str.isprintable is defined by the same categories, so it is a second reading of them.
    compare("NonPrintable vs str.isprintable", tables["kNonPrintable"],
            {c for c in every if not chr(c).isprintable()} - {0x20})

    other_extend = expand(OTHER_GRAPHEME_EXTEND)
    stray = sorted(c for c in other_extend if category[c] not in {"Mc", "Cf", "Lm"})
    if stray:
        sys.exit(f"Other_Grapheme_Extend holds unexpected categories: {[hex(c) for c in stray]}")
    marks = {c for c in every if category[c] in {"Mn", "Me"}}
    compare("GraphemeExtend vs Mn + Me + Other_Grapheme_Extend", tables["kGraphemeExtend"],
            marks | other_extend)

    compare("WhiteSpace vs the White_Space list", tables["kWhiteSpace"], expand(WHITE_SPACE))


if __name__ == "__main__":
    main()
