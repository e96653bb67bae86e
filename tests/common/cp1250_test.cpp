/*
 * Checks the mapping between Windows-1250 bytes and UTF-16 from both ends. The byte table is
 * compared with the system's converter for the assigned bytes and with the bytes' own values for
 * the five unassigned ones, and then a round trip shows that it is one to one. The text tests
 * build on that mapping and add line breaks, NUL and characters that have no byte.
 */
#include "common/cp1250.h"
#include "tests/common/cp1250reference.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

bool isUnassigned(int byte) {
    return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

TEST(Cp1250, AssignedBytesMatchTheCodePage) {
    for (int byte = 0; byte < 256; ++byte) {
        if (isUnassigned(byte))
            continue;
        EXPECT_EQ(int(cp1250ToUnicode(static_cast<unsigned char>(byte))),
                  int(systemCp1250(static_cast<unsigned char>(byte))))
            << "byte " << byte;
    }
    // The Polish letters, spelled out.
    EXPECT_EQ(cp1250ToUnicode(0xA5), u'Ą');
    EXPECT_EQ(cp1250ToUnicode(0xB9), u'ą');
    EXPECT_EQ(cp1250ToUnicode(0xA3), u'Ł');
    EXPECT_EQ(cp1250ToUnicode(0x9C), u'ś');
    EXPECT_EQ(cp1250ToUnicode(0xBF), u'ż');
    EXPECT_EQ(cp1250ToUnicode(0x8F), u'Ź');
}

TEST(Cp1250, UnassignedBytesShowAsTheirC1Controls) {
    for (int byte : {0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_EQ(int(cp1250ToUnicode(static_cast<unsigned char>(byte))), byte);
}

TEST(Cp1250, EveryByteComesBackAndNoTwoShareACharacter) {
    // A set holds one copy of a value, so insert().second turns false at the first character that
    // two bytes share.
    std::set<char16_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t shown = cp1250ToUnicode(static_cast<unsigned char>(byte));
        EXPECT_TRUE(seen.insert(shown).second) << "byte " << byte;
        EXPECT_EQ(int(unicodeToCp1250(shown)), byte);
    }
}

TEST(Cp1250, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // à, Ā, the unused C1 control U+0080, a CJK ideograph, a surrogate half.
    for (int unit : {0x00E0, 0x0100, 0x0080, 0x4E2D, 0xD83D, 0xFFFF})
        EXPECT_EQ(unicodeToCp1250(static_cast<char16_t>(unit)), '?') << unit;
}

std::u16string displayOf(std::string_view bytes) {
    // The buffer has one unit per byte, which is enough because a break shrinks: the seven bytes
    // \xA3\r\n\r\n\xBF\r become five units. The returned count then cuts off the unused tail.
    std::u16string text(bytes.size(), u'\0');
    text.resize(cp1250ToDisplayText(bytes, text.data()));
    return text;
}

// Box text: breaks, the characters without a byte and NUL, both ways.
TEST(Cp1250Text, BreaksAndCharactersWithoutAByte) {
    EXPECT_EQ(displayOf("\xA3\r\n\r\n\xBF\r"), u"Ł\n\nż\r");
    EXPECT_EQ(displayOf(""), u"");
    struct Case {
        std::u16string shown;
        std::string stored;
    };
    // A lone \r, a lone \n, U+2028 and U+2029 are each stored as \r\n. A surrogate pair counts as
    // one character, so U+4E2D, U+1F600 and U+00E0 give three question marks, not four.
    const Case cases[] = {
        {u"a\nb\u2029c\u2028d\re\r\nf", "a\r\nb\r\nc\r\nd\r\ne\r\nf"},
        {u"Łąś", "\xA3\xB9\x9C"},
        {std::u16string(u"a\0b", 3), "a?b"},
        {u"\u4E2D\U0001F600\xE0", "???"},
        {u"\xD83D", "?"}, // a lone surrogate half
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp1250FromDisplayText(c.shown), c.stored) << c.stored;
}

TEST(Cp1250Text, EveryByteButTheBreaksComesBackFromTheBoxText) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n')
            all += static_cast<char>(byte);
    // NUL is left out as well, since it would come back as '?'.
    EXPECT_EQ(cp1250FromDisplayText(displayOf(all)), all);
}

} // namespace
