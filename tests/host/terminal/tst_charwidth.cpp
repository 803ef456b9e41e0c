#include "terminal/charwidth.h"
#include "terminal/charwidthtable.h"
#include "terminal/pictographictable.h"

#include <QtTest>

#include <clocale>
#include <cwchar>
#include <iterator>

// The columns of each code point, as xterm lays them out, against the C library's count, which
// programs lay their lines out by.
class tst_CharWidth : public QObject
{
    Q_OBJECT

private slots:
    void widths_data();
    void widths();
    void tableIsSorted();
    void pictographic_data();
    void pictographic();
    void everyCodePointTakesItsRangesWidth();
    void agreesWithTheCLibrary();
};

void tst_CharWidth::widths_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("width");

    const auto row = [](const char *name, char32_t code, int width) {
        QTest::newRow(name) << uint(code) << width;
    };
    // Never shown.
    row("NUL", 0x00, -1);
    row("Escape", 0x1b, -1);
    row("unit separator", 0x1f, -1);
    row("DEL", 0x7f, -1);
    row("first C1 control", 0x80, -1);
    row("C1 PU2 as UTF-8", 0x92, -1);
    row("C1 SOS as UTF-8", 0x98, -1);
    row("last C1 control", 0x9f, -1);
    row("first surrogate", 0xd800, -1);
    row("last surrogate", 0xdfff, -1);
    row("past U+10FFFF", 0x110000, -1);
    row("far past", 0xffffffffu, -1);
    // One column.
    row("space", U' ', 1);
    row("tilde", U'~', 1);
    row("no-break space", 0xa0, 1);
    row("soft hyphen is shown", 0xad, 1);
    row("e acute", 0xe9, 1);
    row("Greek alpha", 0x3b1, 1);
    row("Devanagari visarga (spacing mark)", 0x903, 1);
    row("Arabic number sign (prepended mark)", 0x600, 1);
    row("line separator", 0x2028, 1);
    row("halfwidth katakana", 0xff71, 1);
    row("halfwidth Hangul filler", 0xffa0, 1);
    row("heart, text by default", 0x2764, 1);
    row("regional indicator A", 0x1f1e6, 1);
    row("private use", 0xe000, 1);
    row("private use plane 16", 0x10fffd, 1);
    row("unassigned", 0x378, 1);
    row("unassigned default-ignorable", 0x2065, 1);
    row("noncharacter", 0xffff, 1);
    // Zero columns: marks and format characters.
    row("combining grave", 0x300, 0);
    row("combining acute", 0x301, 0);
    row("last of the combining diacriticals", 0x36f, 0);
    row("Hebrew point", 0x5b0, 0);
    row("Devanagari virama", 0x94d, 0);
    row("combining enclosing circle", 0x20dd, 0);
    row("zero width space", 0x200b, 0);
    row("zero width non-joiner", 0x200c, 0);
    row("zero width joiner", 0x200d, 0);
    row("left-to-right mark", 0x200e, 0);
    row("word joiner", 0x2060, 0);
    row("byte order mark", 0xfeff, 0);
    row("Arabic letter mark", 0x61c, 0);
    row("variation selector 1", 0xfe00, 0);
    row("emoji presentation selector", 0xfe0f, 0);
    row("variation selector 256", 0xe01ef, 0);
    row("language tag", 0xe0001, 0);
    row("tag latin small a", 0xe0061, 0);
    row("ideographic tone mark (a wide mark)", 0x302a, 0);
    row("kana voiced sound mark", 0x3099, 0);
    row("Hangul medial vowel filler", 0x1160, 0);
    row("Hangul medial vowel A", 0x1161, 0);
    row("Hangul final consonant first", 0x11a8, 0);
    row("Hangul final consonant last", 0x11ff, 0);
    row("Hangul extended-B vowel", 0xd7b0, 0);
    row("Hangul extended-B final", 0xd7cb, 0);
    row("mark new in Unicode 15", 0xece, 0);
    // Two columns.
    row("Hangul initial consonant", 0x1100, 2);
    row("Hangul choseong filler", 0x115f, 2);
    row("Hangul syllable", 0xac00, 2);
    row("Hangul filler", 0x3164, 2);
    row("ideographic space", 0x3000, 2);
    row("hiragana a", 0x3042, 2);
    row("CJK ideograph", 0x4e00, 2);
    row("last CJK ideograph", 0x9fff, 2);
    row("CJK extension A", 0x3400, 2);
    row("CJK compatibility ideograph", 0xf900, 2);
    row("fullwidth exclamation mark", 0xff01, 2);
    row("fullwidth won sign", 0xffe6, 2);
    row("circled number on black square", 0x3248, 2);
    row("Yijing hexagram", 0x4dc0, 2);
    row("watch emoji", 0x231a, 2);
    row("grinning face", 0x1f600, 2);
    row("skin tone modifier", 0x1f3fb, 2);
    row("emoji new in Unicode 15", 0x1fa75, 2);
    row("CJK extension B", 0x20000, 2);
    row("unassigned in plane 2", 0x2a6e0, 2);
    row("last of plane 2", 0x2fffd, 2);
    row("unassigned in plane 3", 0x3fffd, 2);
}

void tst_CharWidth::widths()
{
    QFETCH(uint, code);
    QFETCH(int, width);
    QCOMPARE(characterWidth(char32_t(code)), width);
}

// The lookup is a binary search: ranges in order, apart, and only of the widths not 1, none of
// them over what characterWidth() decides before the lookup.
void tst_CharWidth::tableIsSorted()
{
    char32_t next = 0xa0;
    for (const CharacterWidthRange &range : characterWidthRanges) {
        QVERIFY2(range.first >= next && range.first <= range.last,
                 qPrintable(QString::number(uint(range.first), 16)));
        QVERIFY(range.width == 0 || range.width == 2);
        QVERIFY(range.last < 0xd800 || range.first > 0xdfff);
        next = range.last + 1;
    }
    QVERIFY(next <= 0x110000);
}

// The code points emoji sequences join, from their sorted table: its edges and the code
// points on either side of them.
void tst_CharWidth::pictographic_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<bool>("pictographic");
    QTest::newRow("letter") << uint('a') << false;
    QTest::newRow("copyright sign, the first") << 0xa9u << true;
    QTest::newRow("after it") << 0xaau << false;
    QTest::newRow("heavy black heart, narrow") << 0x2764u << true;
    QTest::newRow("thumbs up") << 0x1f44du << true;
    QTest::newRow("skin-tone modifier, an extender rather") << 0x1f3fbu << false;
    QTest::newRow("regional indicator") << 0x1f1e6u << false;
    QTest::newRow("zero width joiner") << 0x200du << false;
    QTest::newRow("the last range's end") << uint(std::end(pictographicRanges)[-1].last) << true;
    QTest::newRow("past it") << uint(std::end(pictographicRanges)[-1].last + 1) << false;
}

void tst_CharWidth::pictographic()
{
    QFETCH(uint, code);
    QFETCH(bool, pictographic);
    QCOMPARE(isPictographic(char32_t(code)), pictographic);
    char32_t next = 0;
    for (const CodePointRange &range : pictographicRanges) {
        QVERIFY(range.first >= next && range.first <= range.last);
        next = range.last + 2; // apart, or the generator would have joined them
    }
}

// The lookup answers most code points from blocks of one width and searches the rest: walked in
// order, the ranges give every code point's width, at every block's edge too.
void tst_CharWidth::everyCodePointTakesItsRangesWidth()
{
    const CharacterWidthRange *range = std::begin(characterWidthRanges);
    const CharacterWidthRange *end = std::end(characterWidthRanges);
    for (char32_t c = 0xa0; c <= 0x10ffff; ++c) {
        if (c >= 0xd800 && c <= 0xdfff)
            continue;
        while (range != end && range->last < c)
            ++range;
        const int expected = range != end && range->first <= c ? range->width : 1;
        if (characterWidth(c) != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1: %2, its range says %3")
                                 .arg(uint(c), 4, 16, QLatin1Char('0'))
                                 .arg(characterWidth(c))
                                 .arg(expected)));
    }
}

// Every code point the C library gives a width has ours, but for NUL, which it counts 0 and
// which is a control here. Where it has none (-1) we still need one: code points newer than its
// Unicode version, unassigned ones (1, or 2 where Unicode defaults them to Wide), and the line
// and paragraph separators, which xterm shows in one column.
void tst_CharWidth::agreesWithTheCLibrary()
{
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        QSKIP("the C library has no C.UTF-8 locale to compare with");
    QStringList differences;
    for (char32_t c = 1; c <= 0x10ffff; ++c) {
        const int theirs = wcwidth(wchar_t(c));
        const int ours = characterWidth(c);
        if (theirs != -1 && ours != theirs) {
            if (differences.size() < 20)
                differences << QStringLiteral("U+%1: ours %2, C library %3")
                                   .arg(uint(c), 4, 16, QLatin1Char('0'))
                                   .arg(ours)
                                   .arg(theirs);
        }
    }
    std::setlocale(LC_CTYPE, "C");
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_CharWidth)
#include "tst_charwidth.moc"
