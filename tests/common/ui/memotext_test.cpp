#include "common/ui/memotext.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

// Puts bytes in a box and reads them back the way every handler does.
std::string throughBox(std::string_view bytes) {
    QPlainTextEdit box;
    LineList lines;
    lines.setText(bytes);
    writeMemo(box, lines);
    return std::string(readMemo(box).text());
}

TEST(MemoText, EveryByteSurvivesTheBox) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            all += static_cast<char>(byte);
    }
    // Each byte alone on a line as well, so that none hides in a neighbour.
    std::string perLine;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            perLine += std::string(1, static_cast<char>(byte)) + "\r\n";
    }
    EXPECT_EQ(throughBox(all), all);
    EXPECT_EQ(throughBox(perLine), perLine);
    EXPECT_EQ(throughBox("\xA0 \xA0\r\n"), "\xA0 \xA0\r\n"); // no-break space stays
}

TEST(MemoText, BreaksAtTheEndSurvive) {
    for (const std::string bytes : {"", "a", "a\r\n", "a\r\n\r\n", "\r\n", "\r\n\r\nb"})
        EXPECT_EQ(throughBox(bytes), bytes) << bytes;
}

TEST(MemoText, ShowsPolishLettersAsWindows1250) {
    EXPECT_EQ(displayTextFromBytes("\xA3\xB9\x9C\r\n\xBF"), QStringLiteral("Łąś\nż"));
}

// Types the text as a keyboard with those letters would.
void type(QPlainTextEdit& box, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST(MemoText, TypedTextIsStoredInWindows1250) {
    QPlainTextEdit box;
    type(box, QStringLiteral("Zażółć"));
    QTest::keyClick(&box, Qt::Key_Return);
    type(box, QStringLiteral("à"));
    QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier); // a line separator
    QTest::keyClicks(&box, QStringLiteral("x"));
    EXPECT_EQ(readMemo(box).text(), "Za\xBF\xF3\xB3\xE6\r\n?\r\nx");
}

TEST(MemoText, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
    const QString text = QStringLiteral("a") + QChar(0x4E2D) + QString::fromUcs4(U"\U0001F600") +
                         QChar(0) + QStringLiteral("b") + QChar(QChar::ParagraphSeparator);
    EXPECT_EQ(bytesFromDisplayText(text), "a???b\r\n");
}

} // namespace
